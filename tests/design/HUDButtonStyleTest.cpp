#include <gtest/gtest.h>

#include "design/HUDButtonStyle.h"

namespace quendix::design {
namespace {

using Kind = HUDButtonStyle::Kind;

TEST(HUDButtonStyleTest, ColoursByKindAtRestActiveAndDisabled) {
  const HUDPalette& hud = HUDPalette::dark();
  const Color white = Color::white(), clear = Color::clear();
  struct Case {
    Kind kind;
    Color label, rest, active;
    std::optional<Color> border;
  };
  const Case cases[] = {
      {Kind::primary, white, hud.primary, hud.primaryHover, std::nullopt},
      {Kind::outline, hud.fg, hud.control, hud.hover, hud.cborder},
      {Kind::ghost, hud.fg2, clear, hud.hover, std::nullopt},
      {Kind::destructive, white, hud.destructive, hud.destructiveHover, std::nullopt},
      {Kind::dangerText, hud.danger, clear, hud.dangerBg, std::nullopt},
      {Kind::dangerGhost, hud.danger, clear, hud.hover, std::nullopt},
  };
  struct State {
    const char* name;
    HUDButtonState state;
    bool active;
    double opacity;
  };
  const State states[] = {
      {"rest", {}, false, 1.0},
      {"hovered", {.hovering = true}, true, 1.0},
      {"pressed", {.pressed = true}, true, 1.0},
      {"hovered and pressed", {.hovering = true, .pressed = true}, true, 1.0},
      {"disabled under the pointer, pressed",
       {.enabled = false, .hovering = true, .pressed = true},
       false,
       0.35},
  };
  for (const auto& c : cases) {
    for (const auto& s : states) {
      const HUDButtonLook look = hudButtonLook(c.kind, 0.35, hud, s.state);
      EXPECT_EQ(look.label, c.label) << rawValue(c.kind) << ", " << s.name;
      EXPECT_EQ(look.plate, s.active ? c.active : c.rest) << rawValue(c.kind) << ", " << s.name;
      EXPECT_EQ(look.border, c.border) << rawValue(c.kind) << ", " << s.name;
      EXPECT_EQ(look.opacity, s.opacity) << rawValue(c.kind) << ", " << s.name;
    }
  }
}

TEST(HUDButtonStyleTest, RingShowsOnADisabledButtonWhenFocusedOrForced) {
  const HUDPalette& hud = HUDPalette::light();
  EXPECT_FALSE(hudButtonLook(Kind::primary, 0.4, hud, {.enabled = false}).ringVisible);
  EXPECT_TRUE(
      hudButtonLook(Kind::primary, 0.4, hud, {.enabled = false, .focused = true}).ringVisible);
  EXPECT_TRUE(
      hudButtonLook(Kind::ghost, 0.4, hud, {.enabled = false, .forceFocusRing = true}).ringVisible);
}

TEST(HUDButtonStyleTest, MinimumScaleFactor) {
  const struct {
    double fontSize, factor;
  } cases[] = {{9, 1.0}, {11, 1.0}, {12, 11.0 / 12}, {13, 11.0 / 13}, {13.75, 0.8}, {20, 0.8}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(hudButtonMinimumScaleFactor(c.fontSize), c.factor) << c.fontSize;
}

TEST(HUDButtonStyleTest, LabelShrinksToTheFactorAndNoFurther) {
  const struct {
    double natural, available, minimum, scale;
  } cases[] = {
      {100, 120, 0.8, 1.0},  // fits
      {100, 100, 0.8, 1.0},  // exactly
      {100, 90, 0.8, 0.9},   // shrinks to fit
      {100, 50, 0.8, 0.8},   // stops at the factor; the rest is truncated
      {100, 50, 1.0, 1.0},   // small fonts never shrink
      {0, 0, 0.8, 1.0},      // nothing to draw
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(labelScale(c.natural, c.available, c.minimum), c.scale)
        << c.natural << " in " << c.available;
}

}  // namespace
}  // namespace quendix::design
