#include <gtest/gtest.h>

#include "design/Theme.h"

namespace quendix::design {
namespace {

TEST(ThemeTest, AssetNameUpperCasesOnlyTheFirstLetter) {
  struct Case {
    Theme::ColorToken token;
    const char* asset;
  };
  for (const auto& c : {Case{Theme::ColorToken::background, "dsBackground"},
                        Case{Theme::ColorToken::overlayScrim, "dsOverlayScrim"},
                        Case{Theme::ColorToken::destructiveForeground, "dsDestructiveForeground"}})
    EXPECT_EQ(Theme::assetName(c.token), c.asset);
}

TEST(ThemeTest, EveryTokenResolvesByItsAssetNameAndAMissingNameIsMagenta) {
  for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    for (auto token : Theme::allColorTokens()) {
      SCOPED_TRACE(Theme::assetName(token));
      EXPECT_EQ(Theme::color(Theme::assetName(token), scheme), Theme::color(token, scheme));
      EXPECT_NE(Theme::color(token, scheme), Color::magenta());
      EXPECT_EQ(Theme::colorToken(Theme::rawValue(token)), token);
    }
    EXPECT_EQ(Theme::color("dsNoSuchColour", scheme), Color::magenta());
    EXPECT_EQ(Theme::color("background", scheme), Color::magenta()) << "raw value is no asset";
  }
  EXPECT_NE(Theme::color(Theme::ColorToken::background, ColorScheme::light),
            Theme::color(Theme::ColorToken::background, ColorScheme::dark));
}

TEST(ThemeTest, UnlistedWeightsAreRegular) {
  EXPECT_EQ(Theme::fontWeightValue(Theme::FontWeight::regular), 400);
  EXPECT_EQ(Theme::fontWeightValue(Theme::FontWeight::medium), 500);
  EXPECT_EQ(Theme::fontWeightValue(Theme::FontWeight::black), 900);
}

TEST(ThemeTest, EaseOutStartsFastAndEndsAtOne) {
  EXPECT_DOUBLE_EQ(easeOut(0), 0);
  EXPECT_DOUBLE_EQ(easeOut(1), 1);
  EXPECT_DOUBLE_EQ(easeOut(-1), 0);
  EXPECT_DOUBLE_EQ(easeOut(2), 1);
  EXPECT_GT(easeOut(0.5), 0.5);
  double previous = 0;
  for (int i = 1; i <= 20; ++i) {
    const double y = easeOut(i / 20.0);
    EXPECT_GE(y, previous);
    previous = y;
  }
}

TEST(ThemeTest, ReduceMotionShowsTheEndAtOnce) {
  EXPECT_FALSE(reduceMotionTransition(true, 0.15).animated());
  EXPECT_TRUE(reduceMotionTransition(false, 0.15).animated());
  EXPECT_DOUBLE_EQ(reduceMotionTransition(false, 0.15).durationSeconds, 0.15);
}

TEST(ThemeTest, ZeroDurationEaseOutStillRunsItsChangesOnce) {
  AnimationGroup group;
  int runs = 0;
  animateEaseOut(group, 0, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(group.easeOut);
  EXPECT_EQ(group.durationSeconds, 0);
}

}  // namespace
}  // namespace quendix::design
