#include <gtest/gtest.h>

#include <chrono>

#include "design/Components.h"

namespace quendix::design {
namespace {

using Theme::ColorToken;
using namespace std::chrono_literals;

// 2001-01-01T00:00:00Z, where the spinner's turns and the skeleton's pulse start.
const Clock::WallTime kReference = Clock::WallTime{} + 978307200s;

TEST(ComponentsTest, ButtonBackgroundByState) {
  struct Case {
    ButtonVariant variant;
    bool enabled, hovered, pressed;
    std::optional<ColorToken> background;
  };
  const Case cases[] = {
      {ButtonVariant::ghost, true, false, false, std::nullopt},
      {ButtonVariant::ghost, true, true, false, ColorToken::accent},
      {ButtonVariant::ghost, true, true, true, ColorToken::border},
      {ButtonVariant::ghost, false, true, true, std::nullopt},
      {ButtonVariant::primary, true, false, true, ColorToken::primaryHover},
      {ButtonVariant::secondary, true, true, true, ColorToken::input},
      {ButtonVariant::outline, false, true, false, ColorToken::card},
  };
  for (const auto& c : cases)
    EXPECT_EQ(buttonColors(c.variant, c.enabled, c.hovered, c.pressed).background, c.background)
        << rawValue(c.variant) << c.enabled << c.hovered << c.pressed;
  EXPECT_EQ(buttonColors(ButtonVariant::outline, true, false, false).border, ColorToken::input);
  EXPECT_FALSE(buttonColors(ButtonVariant::primary, true, false, false).border);
}

TEST(ComponentsTest, VariantAndBannerKindNamesAreExact) {
  EXPECT_EQ(buttonVariant("ghost"), ButtonVariant::ghost);
  EXPECT_FALSE(buttonVariant("Ghost"));
  EXPECT_EQ(bannerKind("error"), BannerKind::error);
  EXPECT_FALSE(bannerKind("Error"));
  EXPECT_EQ(bannerSpokenTitle(BannerKind::warning, "Low disk space"), "Warning: Low disk space");
}

TEST(ComponentsTest, SpinnerAndSkeletonFollowTheWallClock) {
  EXPECT_DOUBLE_EQ(spinnerAngleDegrees(kReference + 10s + 250ms), 90);
  EXPECT_NEAR(spinnerAngleDegrees(kReference + 3s + 500ms), 180, 1e-6);
  EXPECT_NEAR(skeletonOpacity(kReference + 4s, false), 1.0, 1e-9);
  EXPECT_NEAR(skeletonOpacity(kReference + 5s, false), 0.5, 1e-9);
  EXPECT_NEAR(skeletonOpacity(kReference + 4s + 500ms, false), 0.75, 1e-9);
  EXPECT_EQ(skeletonOpacity(kReference + 5s, true), 1.0);
}

}  // namespace
}  // namespace quendix::design
