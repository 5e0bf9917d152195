#include <gtest/gtest.h>

#include "design/IconButtons.h"

namespace quendix::design {
namespace {

TEST(IconButtonsTest, IconButtonColoursProminentWinsOverOnAndHoverNeedsEnabled) {
  const HUDPalette& hud = HUDPalette::light();
  const Color tint = Color::hex(0x22AA55);
  const Color clear = Color::clear(), white = Color::white();
  struct Case {
    const char* name;
    bool prominent, on;
    std::optional<Color> tint;
    bool hovering, enabled;
    Color plate, content;
  };
  const Case cases[] = {
      {"prominent hovered", true, false, std::nullopt, true, true, hud.primaryHover, white},
      {"prominent, on, tinted", true, true, tint, false, true, hud.primary, white},
      {"prominent disabled under the pointer", true, false, std::nullopt, true, false, hud.primary,
       white},
      {"on", false, true, std::nullopt, false, true, hud.hover, hud.fg2},
      {"on and hovered", false, true, std::nullopt, true, true, hud.hover, hud.fg2},
      {"hovered, tinted", false, false, tint, true, true, hud.hover, tint},
      {"rest", false, false, std::nullopt, false, true, clear, hud.fg2},
      {"disabled under the pointer", false, false, std::nullopt, true, false, clear, hud.fg2},
      {"on while disabled", false, true, tint, false, false, hud.hover, tint},
  };
  for (const auto& c : cases) {
    const HUDSquareButtonColors colors =
        hudIconButtonColors(hud, c.prominent, c.on, c.tint, c.hovering, c.enabled);
    EXPECT_EQ(colors.plate, c.plate) << c.name;
    EXPECT_EQ(colors.content, c.content) << c.name;
  }
}

TEST(IconButtonsTest, TextIconAndRowBackgrounds) {
  const HUDPalette& hud = HUDPalette::dark();
  EXPECT_EQ(hudTextIconButtonColors(hud, true, true).plate, hud.hover);
  EXPECT_EQ(hudTextIconButtonColors(hud, true, false).plate, Color::clear());
  EXPECT_EQ(hudTextIconButtonColors(hud, false, true).content, hud.fg2);

  struct Case {
    bool selected, hovering, enabled;
    Color background;
  };
  const Case rows[] = {
      {true, true, true, hud.selBg},        {true, false, false, hud.selBg},
      {false, true, true, hud.hover},       {false, true, false, Color::clear()},
      {false, false, true, Color::clear()},
  };
  for (const auto& c : rows)
    EXPECT_EQ(hudRowBackground(hud, c.selected, c.hovering, c.enabled), c.background)
        << c.selected << c.hovering << c.enabled;
}

}  // namespace
}  // namespace quendix::design
