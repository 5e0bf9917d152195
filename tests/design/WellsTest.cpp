#include <gtest/gtest.h>

#include "design/Wells.h"

namespace quendix::design {
namespace {

TEST(WellsTest, KeyCapOnPrimaryIsWhiteOnTranslucentWhiteElsewherePaletteColours) {
  for (const HUDPalette* hud : {&HUDPalette::light(), &HUDPalette::dark()}) {
    const KeyCapLook onPrimary = keyCapLook(*hud, true);
    EXPECT_EQ(onPrimary.text, Color::white());
    EXPECT_EQ(onPrimary.plate, Color::white(0.2f));
    const KeyCapLook plain = keyCapLook(*hud, false);
    EXPECT_EQ(plain.text, hud->fg2);
    EXPECT_EQ(plain.plate, hud->kbd);
  }
}

TEST(WellsTest, KeyCapIsAtLeastSquareAndGrowsWithItsText) {
  EXPECT_DOUBLE_EQ(keyCapWidth(0), 20);
  EXPECT_DOUBLE_EQ(keyCapWidth(7), 20);
  EXPECT_DOUBLE_EQ(keyCapWidth(10), 20);
  EXPECT_DOUBLE_EQ(keyCapWidth(31.5), 41.5);
}

TEST(WellsTest, CaptionAddsOnlyWhatItsLineHeightAsksBeyondTheFontsLine) {
  struct Case {
    double size, lineHeight, extra;
  };
  for (const auto& c : {Case{12, 16, 1.6}, Case{13, 19, 3.4}, Case{12, 14.4, 0}, Case{12, 10, 0}})
    EXPECT_NEAR(captionExtraLineSpacing(c.size, c.lineHeight), c.extra, 1e-9)
        << c.size << " " << c.lineHeight;
}

TEST(WellsTest, VerticalDividerWithoutSpaceIsOnePixelWide) {
  EXPECT_DOUBLE_EQ(verticalDividerWidth(0, 0), 1);
  EXPECT_DOUBLE_EQ(verticalDividerWidth(8, 6), 15);
}

}  // namespace
}  // namespace quendix::design
