#include <gtest/gtest.h>

#include "settings/TourLayout.h"

namespace quendix::settings {
namespace {

TEST(TourLayoutTest, CaptionScalesWithTheVideoAtTheOpeningAndMinimumSizes) {
  // Opening: 742 - 52 - 60 = 630 high, 1120 wide; minimum: 720 × 405.
  struct Case {
    Size area;
    double width, scale, font;
  };
  const Case cases[] = {{{1120, 630}, 1120, 1120.0 / 960, 22.1667}, {{720, 405}, 720, 0.75, 14.25}};
  for (const auto& c : cases) {
    const Rect box = TourLayout::videoBox(c.area);
    EXPECT_DOUBLE_EQ(box.width, c.width);
    EXPECT_DOUBLE_EQ(box.height, c.area.height);
    const auto caption = TourLayout::caption(box.width);
    EXPECT_DOUBLE_EQ(caption.scale, c.scale);
    EXPECT_NEAR(caption.fontSize, c.font, 1e-3);
    EXPECT_DOUBLE_EQ(caption.maxWidth, 0.8 * c.width);
    EXPECT_DOUBLE_EQ(caption.bottomInset, 24 * c.scale);
  }
}

TEST(TourLayoutTest, VideoBoxKeepsSixteenByNineWithBarsOnTheLongSides) {
  const Rect wide = TourLayout::videoBox({1600, 630});  // bars left and right
  EXPECT_DOUBLE_EQ(wide.width, 1120);
  EXPECT_DOUBLE_EQ(wide.x, 240);
  EXPECT_DOUBLE_EQ(wide.y, 0);
  const Rect tall = TourLayout::videoBox({720, 605});  // bars above and below
  EXPECT_DOUBLE_EQ(tall.height, 405);
  EXPECT_DOUBLE_EQ(tall.y, 100);
  EXPECT_DOUBLE_EQ(tall.x, 0);
  const Point play = TourLayout::playButtonCenter({tall.width, tall.height});
  EXPECT_DOUBLE_EQ(play.x, 360);
  EXPECT_DOUBLE_EQ(play.y, 324);
}

}  // namespace
}  // namespace quendix::settings
