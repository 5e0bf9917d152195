#include <gtest/gtest.h>

#include <thread>

#include "TrackerFixture.h"
#include "foundation/MainLoop.h"

namespace quendix {
namespace {

class EventTrackerGeometryTest : public test::TrackerFixture {
 protected:
  void SetUp() override { startCollecting(); }
};

TEST_F(EventTrackerGeometryTest, CoarseAreaTestFlipsWithTheDisplayHeightAndAllowsTenPoints) {
  // Recordable (100, 100, 400, 300) on a 1080-point display: in bottom-left
  // coordinates it spans y 680..980, x 100..500; with the margin 670..990
  // and 90..510.
  struct Case {
    Point point;
    bool inside;
  };
  const Case cases[] = {
      {{95, 675}, true},      {{95, 665}, false},  {{90, 670}, true},   {{89.9, 700}, false},
      {{509.9, 989.9}, true}, {{510, 700}, false}, {{300, 990}, false}, {{300, 800}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tracker->isInsideRecordableArea(c.point), c.inside)
        << "(" << c.point.x << ", " << c.point.y << ")";
  }
}

TEST_F(EventTrackerGeometryTest, RelativeCoordinatesRoundHalvesAwayFromZero) {
  struct Case {
    Point point;
    std::pair<std::int64_t, std::int64_t> expected;
  };
  const Case cases[] = {
      {{150.5, 100.49}, {51, 0}},
      {{99.5, 100.5}, {-1, 1}},
      {{100, 100}, {0, 0}},
      {{612.4, 87.6}, {512, -12}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tracker->relativeCoordinates(c.point), c.expected)
        << "(" << c.point.x << ", " << c.point.y << ")";
  }
}

TEST_F(EventTrackerGeometryTest, ClippingFlipsWithThePrimaryScreenAndIntersects) {
  // Without a known primary screen the y values are taken as they are.
  EXPECT_EQ(tracker->clipToRecordableArea({150, 150, 10, 10}), (Rect{150, 150, 10, 10}));

  MainLoop loop;  // makes this thread the main thread
  tracker->setPrimaryScreenFrameSource([] { return Rect{0, 0, 1920, 1080}; });
  tracker->updatePrimaryScreenFrame();

  struct Case {
    const char* name;
    Rect bottomLeft;
    std::optional<Rect> expected;
  };
  const Case cases[] = {
      {"entirely outside", {0, 0, 50, 50}, std::nullopt},
      {"overlapping the bottom-right corner", {450, 600, 100, 100}, Rect{450, 380, 50, 20}},
      {"inside", {200, 700, 30, 40}, Rect{200, 340, 30, 40}},
      {"only touching the edge", {500, 700, 30, 40}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tracker->clipToRecordableArea(c.bottomLeft), c.expected) << c.name;
  }
}

TEST_F(EventTrackerGeometryTest, PrimaryScreenIsTakenOnlyOnTheMainThreadAndWhenKnown) {
  std::optional<Rect> screen = Rect{0, 0, 2560, 1440};
  tracker->setPrimaryScreenFrameSource([&] { return screen; });

  std::thread([&] { tracker->updatePrimaryScreenFrame(); }).join();
  std::thread([&] { startCollecting(); }).join();
  EXPECT_FALSE(tracker->geometry().primaryScreenFrame);

  MainLoop loop;
  tracker->updatePrimaryScreenFrame();
  EXPECT_EQ(tracker->geometry().primaryScreenFrame, screen);

  screen.reset();  // no screens: the last known frame stays
  tracker->updatePrimaryScreenFrame();
  startCollecting();
  EXPECT_EQ(tracker->geometry().primaryScreenFrame, (Rect{0, 0, 2560, 1440}));

  screen = Rect{0, 0, 1280, 800};  // a start on the main thread takes it
  startCollecting();
  EXPECT_EQ(tracker->geometry().primaryScreenFrame, screen);
}

TEST_F(EventTrackerGeometryTest, CursorPositionsCloserThanFivePointsAreThinnedOut) {
  EXPECT_TRUE(tracker->isBeyondMinimumDistance(0, 0));  // nothing recorded yet
  tracker->enqueueEvent(10, 10, 5, EventType::none);
  EXPECT_TRUE(tracker->isBeyondMinimumDistance(13, 14));   // 9 + 16 = 25
  EXPECT_FALSE(tracker->isBeyondMinimumDistance(13, 13));  // 18
  EXPECT_FALSE(tracker->isBeyondMinimumDistance(10, 10));
  EXPECT_TRUE(tracker->isBeyondMinimumDistance(5, 10));

  tracker->clearSessionState("test");
  EXPECT_TRUE(tracker->isBeyondMinimumDistance(10, 10));
}

}  // namespace
}  // namespace quendix
