#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "upload/ui/UploadCardLayout.h"

namespace quendix {
namespace {

using design::FixedScreens;
using design::ScreenInfo;

TEST(UploadCardLayout, CardsStackInTheTopCornerOfTheTraysScreen) {
  FixedScreens screens;
  const ScreenInfo left{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}};
  const ScreenInfo right{{1920, 0, 1280, 800}, {1920, 40, 1280, 760}};
  screens.all = {left, right};

  EXPECT_EQ(cardScreen(screens, BottomLeftOriginRect{3000, 778, 22, 22}), right);
  EXPECT_EQ(cardScreen(screens, std::nullopt), left);
  EXPECT_EQ(cardScreen(screens, BottomLeftOriginRect{9000, 0, 22, 22}), left);
  screens.main = right;
  EXPECT_EQ(noticeScreen(screens, std::nullopt), right);
  screens.all.clear();
  EXPECT_EQ(cardScreen(screens, std::nullopt), right);
  screens.main.reset();
  EXPECT_EQ(cardScreen(screens, std::nullopt), std::nullopt);

  const std::vector<Size> sizes = {{360, 120.4}, {360, 60}, {360, 90}, {360, 90}};
  const auto frames = cardColumnFrames(right.visibleFrame, sizes, false);
  ASSERT_EQ(frames.size(), 3u);  // a fourth card waits for a slot
  EXPECT_EQ(frames[0], (BottomLeftOriginRect{2828, 668, 360, 120.4}));  // 788 - 120.4 → 668
  EXPECT_EQ(frames[1].x, 2828);
  EXPECT_EQ(frames[1].maxY(), std::round(800 - 12 - 120.4 - 8));
  EXPECT_EQ(frames[2].y, std::round(800 - 12 - 120.4 - 8 - 60 - 8 - 90));

  const auto rtl = cardColumnFrames(right.visibleFrame, sizes, true);
  EXPECT_EQ(rtl[0].x, 1932);
  EXPECT_EQ(noticeFrame(right.visibleFrame, {360, 50}, false),
            (BottomLeftOriginRect{2828, 738, 360, 50}));
}

TEST(UploadCardLayout, CardsGoBelowTheStatusItemsWindowAndAroundTheNotesPanel) {
  // A 1920 × 1080 screen without panels: the status item is its own window
  // in the top right corner, the Notes panel below it.
  const BottomLeftOriginRect visible{0, 0, 1920, 1080};
  const BottomLeftOriginRect statusItem{1880, 1048, 36, 28};
  const BottomLeftOriginRect notes{1560, 500, 340, 400};
  const std::vector<Size> sizes = {{360, 100}, {360, 100}, {360, 100}};

  const auto frames = cardColumnFrames(visible, sizes, false, {statusItem, notes});
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], (BottomLeftOriginRect{1548, 1048 - 8 - 100, 360, 100}));
  EXPECT_EQ(frames[1].maxY(), 500 - 8) << "below the Notes panel, not over its header";
  for (const auto& frame : frames) {
    EXPECT_FALSE(frame.intersection(statusItem).has_value());
    EXPECT_FALSE(frame.intersection(notes).has_value());
  }
  // Cards with no room left below get no frame.
  const BottomLeftOriginRect tallNotes{1560, 0, 340, 900};
  EXPECT_EQ(cardColumnFrames(visible, sizes, false, {statusItem, tallNotes}).size(), 1u);
  // A frame elsewhere on the screen moves nothing.
  EXPECT_EQ(cardColumnFrames(visible, sizes, false, {BottomLeftOriginRect{0, 0, 200, 200}}),
            cardColumnFrames(visible, sizes, false));
  EXPECT_EQ(noticeFrame(visible, {360, 50}, false, {statusItem}).maxY(), 1048 - 8);
}

TEST(UploadCardLayout, TrackFillClampsAndKeepsItsNub) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double bar;
    double progress;
    double width;
  };
  const Case cases[] = {
      {300, 0, 6},     {300, 0.5, 150}, {300, 1, 300},
      {300, 1.7, 300}, {300, -0.2, 6},  {300, nan, 6},
      {4, 0.5, 6},     {300, 0.01, 6},  {300, std::numeric_limits<double>::infinity(), 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    EXPECT_EQ(trackFill(c.bar, c.progress, false), (TrackFill{0, c.width}));
    // Right to left the fill grows from the right edge.
    EXPECT_EQ(trackFill(c.bar, c.progress, true), (TrackFill{c.bar - c.width, c.width}));
  }
  EXPECT_EQ(trackAnimationSeconds(false), 0.15);
  EXPECT_EQ(trackAnimationSeconds(true), 0);
}

}  // namespace
}  // namespace quendix
