#include <gtest/gtest.h>

#include "window_sizing/FakeWindows.h"
#include "window_sizing/WindowGeometry.h"

namespace quendix {
namespace {

TEST(WindowGeometryTest, SizeTextCutsFractionsAndIsolatesTheNumbers) {
  EXPECT_EQ(sizeText(1279.6, 720.2), "\u20661279 \u00D7 720\u2069");
  EXPECT_EQ(sizeText(800, 600), "\u2066800 \u00D7 600\u2069");
}

TEST(WindowGeometryTest, CocoaRectFlipsWithTheFirstScreensHeight) {
  const std::vector<WindowScreen> screens{{{0, 0, 1440, 900}, {0, 0, 1440, 875}},
                                          {{1440, 0, 1920, 1200}, {1440, 0, 1920, 1200}}};
  EXPECT_EQ(cocoaRect({10, 0, 300, 100}, screens), (Rect{10, 800, 300, 100}));
  // Its own inverse.
  EXPECT_EQ(cocoaRect(cocoaRect({10, 40, 300, 100}, screens), screens), (Rect{10, 40, 300, 100}));
  EXPECT_EQ(cocoaRect({10, 0, 300, 100}, {}), (Rect{10, 0, 300, 100}));
}

TEST(WindowGeometryTest, ScreenLookupComparesInScreenCoordinates) {
  // The second monitor sits below the first: y -1080 in screen coordinates.
  const WindowScreen top{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}};
  const WindowScreen below{{0, -1080, 1920, 1080}, {0, -1080, 1920, 1080}};
  const WindowScreen right{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};
  const std::vector<WindowScreen> screens{top, below, right};
  struct Case {
    Rect windowServerBounds;
    std::optional<WindowScreen> expected;
  };
  const Case cases[] = {
      {{100, 100, 800, 600}, top},
      {{100, 1300, 800, 600}, below},   // unflipped it would meet the top screen
      {{2000, 50, 800, 600}, right},
      {{100, 900, 800, 600}, top},       // spans both: the first in list order
      {{5000, 5000, 100, 100}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(screen(c.windowServerBounds, screens), c.expected)
        << c.windowServerBounds.x << "," << c.windowServerBounds.y;
  }
  EXPECT_EQ(screen({0, 0, 10, 10}, {}), std::nullopt);
}

TEST(WindowGeometryTest, WindowBoundsOnlyForMappedWindowsWithBounds) {
  FakeWindowServer server;
  server.addWindow(test::fakeWindow(1, 10, {5, 6, 70, 80}));
  auto minimised = test::fakeWindow(2, 10, {1, 1, 1, 1});
  minimised.onScreen = false;
  server.addWindow(minimised);
  EXPECT_EQ(windowBounds(server, 1), (Rect{5, 6, 70, 80}));
  EXPECT_EQ(windowBounds(server, 2), std::nullopt);  // minimised
  EXPECT_EQ(windowBounds(server, 3), std::nullopt);
  server.setListReadable(false);
  EXPECT_EQ(windowBounds(server, 1), std::nullopt);
}

}  // namespace
}  // namespace quendix
