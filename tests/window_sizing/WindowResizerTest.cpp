#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stop_token>

#include "foundation/Task.h"
#include "support/LogCapture.h"
#include "window_sizing/FakeWindows.h"
#include "window_sizing/VirtualTime.h"
#include "window_sizing/WindowResizer.h"

namespace quendix {
namespace {

using test::fakeApplication;
using test::fakeWindow;
using ::testing::Contains;
using ::testing::HasSubstr;

// One 1440 x 900 screen whose top 25 points are the panel: the visible area
// spans y 25 to 900 in window-server coordinates.
const WindowScreen kLaptop{{0, 0, 1440, 900}, {0, 0, 1440, 875}};

class WindowResizerTest : public ::testing::Test {
 protected:
  WindowResizerTest() { server->setScreens({kLaptop}); }

  CaptureWindow captureWindow(std::uint32_t number) {
    CaptureWindow w;
    w.windowID = number;
    return w;
  }

  // Runs a resize with time moving on; answers the error text, or "" on
  // success (the bounds then in `resultBounds`).
  std::string resize(std::uint32_t number, const std::string& key, std::stop_token stop = {}) {
    std::string error;
    test::withVirtualTime(clock, [&] {
      try {
        resultBounds = resizer.process(captureWindow(number), key, stop);
      } catch (const Error& e) {
        error = e.errorDescription();
      }
    });
    return error;
  }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  test::LogCapture log;
  std::shared_ptr<FakeWindowServer> server = std::make_shared<FakeWindowServer>();
  bool accessibility = true;
  WindowResizer resizer{server, [this] { return accessibility; }};
  Rect resultBounds;
};

TEST_F(WindowResizerTest, ScoresElementsByTitleThenProximity) {
  server->addApplication(fakeApplication(7));
  struct Element {
    std::optional<std::string> title;
    Rect frame;
  };
  struct Case {
    const char* name;
    Rect bounds;
    const char* title;  // none when null
    std::vector<Element> elements;
    std::optional<std::size_t> expected;  // index into elements
  };
  const Case cases[] = {
      {"a title match outweighs a nearer frame",
       {100, 100, 800, 600}, "Report",
       {{"Other", {100, 100, 800, 600}}, {"Report", {600, 500, 400, 300}}},
       1},
      {"without titles the nearer frame wins",
       {100, 100, 800, 600}, nullptr,
       {{"A", {300, 100, 800, 600}}, {"B", {110, 100, 800, 600}}},
       1},
      {"equal scores keep the first",
       {100, 100, 800, 600}, "Same",
       {{"Same", {100, 100, 800, 600}}, {"Same", {100, 100, 800, 600}}},
       0},
      {"an empty title matches nothing; far frames score nothing",
       {0, 0, 100, 100}, "",
       {{"", {2000, 2000, 900, 900}}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindowServer local;
    WindowResizer r{std::shared_ptr<FakeWindowServer>(&local, [](auto*) {}), [] { return true; }};
    std::vector<WindowElement> elements;
    for (std::size_t i = 0; i < c.elements.size(); ++i) {
      local.addWindow(fakeWindow(static_cast<std::uint32_t>(i + 1), 7, c.elements[i].frame,
                                 c.elements[i].title));
      elements.push_back(static_cast<WindowElement>(i + 1));
    }
    WindowResizer::WindowInfo record{7, c.bounds, std::nullopt};
    if (c.title) record.title = c.title;
    const auto found = r.findAXWindow(elements, record);
    if (c.expected) {
      EXPECT_EQ(found, elements[*c.expected]);
    } else {
      EXPECT_EQ(found, std::nullopt);
    }
  }
}

TEST_F(WindowResizerTest, WorksOutDimensionsWithinTheUsableArea) {
  struct Case {
    std::string key;
    WindowScreen screen;
    WindowResizer::Dimensions expected;
    std::string logged;
  };
  const WindowScreen small{{0, 0, 1000, 625}, {0, 0, 1000, 600}};
  const WindowScreen wide{{0, 0, 1100, 700}, {0, 0, 1100, 650}};
  const Case cases[] = {
      {"custom_1920_1080", kLaptop, {1440, 875}, "Calculated window dimensions: 1440x875 for screen: 1440x875 (key=custom_1920_1080)"},
      {"custom_1280_720", kLaptop, {1280, 720}, "Calculated window dimensions: 1280x720"},
      {"1440_900", kLaptop, {1440, 875}, "(key=1440_900)"},
      {"nonsense", kLaptop, {1366, 768}, "Unknown size key nonsense; using best-fit 1366x768"},
      {"nonsense", wide, {1100, 650}, "Unknown size key nonsense; using best-fit 1100x650"},
      {"nonsense", small, {1000, 600}, "No suitable size found, using full usable screen: 1000x600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(resizer.calculateWindowDimensions(c.key, c.screen), c.expected);
    EXPECT_TRUE(log.find(c.logged)) << c.logged;
  }
}

TEST_F(WindowResizerTest, KeepsTheTopLeftCornerUnlessTheFrameRunsPastTheVisibleArea) {
  const Rect first = kLaptop.frame;
  const Rect visibleWs{0, 25, 1440, 875};  // for the frame-only rows
  struct Case {
    const char* name;
    Rect window;
    WindowResizer::Dimensions size;
    bool useVisibleFrame;
    Rect expected;
  };
  const Case cases[] = {
      {"fits: unchanged corner", {100, 100, 400, 300}, {800, 600}, true, {100, 100, 800, 600}},
      {"past the right edge moves left", {900, 100, 400, 300}, {1280, 720}, true, {160, 100, 1280, 720}},
      {"past the bottom moves up", {100, 500, 400, 300}, {800, 600}, true, {100, 300, 800, 600}},
      {"under the panel moves down", {100, 5, 400, 300}, {800, 600}, true, {100, 25, 800, 600}},
      {"larger than the area overhangs right and bottom", {300, 300, 10, 10}, {2000, 1000}, true, {0, 25, 2000, 1000}},
      {"the screen frame bounds it without a visible frame", {100, 5, 400, 300}, {800, 600}, false, {100, 25, 800, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto visible = c.useVisibleFrame ? std::optional<Rect>(kLaptop.visibleFrame) : std::nullopt;
    EXPECT_EQ(resizer.calculateNewFrame(c.window, visibleWs, c.size, visible, first), c.expected);
  }
  EXPECT_TRUE(log.find("[WINDOW_PREP] Calculated resize frame (origin preserved): (160.0, 100.0, 1280.0, 720.0) within visible area: (0.0, 25.0, 1440.0, 875.0)"));
}

TEST_F(WindowResizerTest, VerificationPassesUnlessTheWindowKeptItsSize) {
  struct Case {
    const char* name;
    Rect original, requested, actual;
    bool passes;
  };
  const Case cases[] = {
      {"no change needed", {0, 0, 800, 600}, {0, 0, 803, 597}, {0, 0, 800, 600}, true},
      {"size changed as asked", {0, 0, 800, 600}, {0, 0, 1280, 720}, {0, 0, 1280, 720}, true},
      {"size changed otherwise", {0, 0, 800, 600}, {0, 0, 1280, 720}, {0, 0, 1000, 600}, true},
      {"size kept within the tolerance", {0, 0, 800, 600}, {0, 0, 1280, 720}, {0, 0, 804, 596}, false},
      {"only the position moved", {0, 0, 800, 600}, {50, 50, 1280, 720}, {50, 50, 800, 600}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.passes) {
      EXPECT_NO_THROW(resizer.verifyResizeApplied(c.original, c.requested, c.actual));
    } else {
      EXPECT_THROW(resizer.verifyResizeApplied(c.original, c.requested, c.actual),
                   WindowResizerError);
    }
  }
  EXPECT_TRUE(log.find("[WINDOW_PREP] AX size set succeeded but CGWindow bounds stayed at 804x596"));
}

TEST_F(WindowResizerTest, ResizesAndReportsTheWindowListsBounds) {
  server->addApplication(fakeApplication(7));
  auto w = fakeWindow(42, 7, {900, 100, 400, 300}, "Editor");
  w.maximumSize = Size{1200, 700};  // the application enforces its own limits: still a pass
  server->addWindow(w);
  EXPECT_EQ(resize(42, "custom_1280_720"), "");
  EXPECT_EQ(resultBounds, (Rect{160, 100, 1200, 700}));
  EXPECT_EQ(server->window(42)->bounds, resultBounds);
  EXPECT_TRUE(log.find("[WINDOW_PREP] Window resized to key=custom_1280_720 frame=(160.0, 100.0, 1200.0, 700.0)"));
}

TEST_F(WindowResizerTest, FailuresLeaveTheWindowAsTheTableSays) {
  struct Case {
    const char* name;
    std::function<void(FakeWindowServer::Window&, FakeWindowServer&)> setUp;
    std::string error;
    Rect boundsAfter;
  };
  const Rect start{100, 100, 400, 300};
  const Case cases[] = {
      {"the application keeps its size: put back",
       [](auto& w, auto&) { w.keepsSize = true; w.bounds.x = 900; },
       "This application did not accept the new window size", {900, 100, 400, 300}},
      {"the window leaves during the resize",
       [](auto&, auto& s) { s.setAfterResize([&s](std::uint32_t n) { s.removeWindow(n); }); },
       "Window with ID 42 not found", start},
      {"position refused",
       [](auto& w, auto&) { w.positionResult = ElementResult::cannotComplete; },
       "Failed to set window attribute: position/size", start},
      {"size refused after the position was set: the position stays",
       [](auto& w, auto&) { w.sizeResult = ElementResult::failure; w.bounds.x = 900; },
       "Failed to set window attribute: position/size", {160, 100, 400, 300}},
      {"no window control element",
       [](auto& w, auto&) { w.hasElement = false; },
       "Failed to set window attribute: position/size", start},
      {"windows unreadable",
       [](auto&, auto& s) { auto a = fakeApplication(7); a.windowsReadable = false; s.addApplication(a); },
       "Failed to get window attribute: windows", start},
      {"full screen refused",
       [](auto& w, auto&) { w.fullScreen = true; w.fullScreenResult = ElementResult::failure; },
       "This window is in full screen and could not be resized", start},
      {"still full screen after the wait",
       [](auto& w, auto&) { w.fullScreen = true; w.leavesFullScreen = false; },
       "This window is in full screen and could not be resized", start},
      {"off every screen",
       [](auto& w, auto&) { w.bounds = {5000, 5000, 400, 300}; },
       "No screen found for the window", {5000, 5000, 400, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server = std::make_shared<FakeWindowServer>();
    server->setScreens({kLaptop});
    resizer = WindowResizer{server, [] { return true; }};
    auto w = fakeWindow(42, 7, start, "Editor");
    c.setUp(w, *server);
    server->addWindow(w);
    server->addApplication(fakeApplication(7));
    EXPECT_EQ(resize(42, "custom_1280_720"), c.error);
    if (const auto after = server->window(42)) {
      EXPECT_EQ(after->bounds, c.boundsAfter);
    }
  }
  EXPECT_TRUE(log.find("[WINDOW_PREP] Failed to exit native fullscreen (AX error 1)"));
  EXPECT_TRUE(log.find("[WINDOW_PREP] Window remained in native fullscreen after AXFullScreen=false"));
}

TEST_F(WindowResizerTest, LeavesFullScreenBeforeResizing) {
  server->addApplication(fakeApplication(7));
  auto w = fakeWindow(42, 7, {0, 0, 1440, 900}, "Editor");
  w.fullScreen = true;
  server->addWindow(w);
  EXPECT_EQ(resize(42, "custom_1280_720"), "");
  const auto calls = server->calls();
  const auto leave = std::find(calls.begin(), calls.end(), "setFullScreen 42 false");
  const auto move = std::find(calls.begin(), calls.end(), "setPosition 42 0,25");
  ASSERT_NE(leave, calls.end());
  ASSERT_NE(move, calls.end());
  EXPECT_LT(leave, move);
  EXPECT_FALSE(server->window(42)->fullScreen);
  EXPECT_TRUE(log.find("[WINDOW_PREP] Exited native fullscreen before resize"));
}

TEST_F(WindowResizerTest, WithoutThePermissionNothingIsReadOrChanged) {
  server->addApplication(fakeApplication(7));
  server->addWindow(fakeWindow(42, 7, {100, 100, 400, 300}, "Editor"));
  accessibility = false;
  EXPECT_EQ(resize(42, "custom_1280_720"),
            "Window control (XTEST and EWMH) is required to resize windows");
  EXPECT_TRUE(server->calls().empty());
}

TEST_F(WindowResizerTest, CancellationInAWaitEndsTheResize) {
  server->addApplication(fakeApplication(7));
  server->addWindow(fakeWindow(42, 7, {100, 100, 400, 300}, "Editor"));
  std::stop_source stop;
  stop.request_stop();
  bool cancelled = false;
  try {
    resizer.process(captureWindow(42), "custom_1280_720", stop.get_token());
  } catch (const CancellationError&) {
    cancelled = true;
  }
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(server->window(42)->bounds, (Rect{100, 100, 1280, 720}));  // what was set stays
}

}  // namespace
}  // namespace quendix
