#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "design/ListItems.h"

namespace quendix::design {
namespace {

TEST(ListItemsTest, ProgressIsClampedAndNotANumberFillsTheBar) {
  struct Case {
    double fraction, filled;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& c : {Case{-0.2, 0}, Case{1.7, 1}, Case{std::nan(""), 1}, Case{0.5, 0.5},
                        Case{0, 0}, Case{1, 1}, Case{-inf, 0}, Case{inf, 1}})
    EXPECT_DOUBLE_EQ(progressFilled(c.fraction), c.filled) << c.fraction;
}

TEST(ListItemsTest, SelectionWinsOverHoverAndPress) {
  const HUDPalette& hud = HUDPalette::dark();
  struct Case {
    bool selected, hovering, pressed;
    Color label;
    std::optional<Color> plate, border;
  };
  const Case cases[] = {
      {true, false, false, hud.selFg, hud.selBg, hud.selRing},
      {true, true, true, hud.selFg, hud.selBg, hud.selRing},
      {false, true, false, hud.fg2, hud.hover, std::nullopt},
      {false, false, true, hud.fg2, hud.hover, std::nullopt},
      {false, false, false, hud.fg2, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const ListItemLook look = listItemLook(hud, c.selected, c.hovering, c.pressed);
    EXPECT_EQ(look.label, c.label);
    EXPECT_EQ(look.plate, c.plate);
    EXPECT_EQ(look.border, c.border);
  }
}

TEST(ListItemsTest, BadgeFilledOrOutlined) {
  const HUDPalette& hud = HUDPalette::light();
  const BadgeLook filled = badgeLook(hud, false);
  EXPECT_EQ(filled.text, hud.fg2);
  EXPECT_EQ(filled.plate, hud.seg);
  EXPECT_FALSE(filled.border);
  const BadgeLook outlined = badgeLook(hud, true);
  EXPECT_EQ(outlined.text, hud.muted);
  EXPECT_FALSE(outlined.plate);
  EXPECT_EQ(outlined.border, hud.cborder);
  EXPECT_FALSE(linkUnderlined(true, false));
  EXPECT_TRUE(linkUnderlined(true, true));
}

}  // namespace
}  // namespace quendix::design
