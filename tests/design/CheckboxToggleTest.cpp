#include <gtest/gtest.h>

#include "design/CheckboxToggle.h"

namespace quendix::design {
namespace {

TEST(CheckboxToggleTest, FaintBorderOnlyWhenOffHoveredAndEnabled) {
  const HUDPalette& hud = HUDPalette::dark();
  struct Case {
    bool on, hovering, enabled;
    Color fill, border;
    double opacity;
  };
  const Case cases[] = {
      {false, false, true, hud.control, hud.cborder, 1.0},
      {false, true, true, hud.control, hud.faint, 1.0},
      {false, true, false, hud.control, hud.cborder, 0.4},
      {true, false, true, hud.primary, hud.primary, 1.0},
      {true, true, true, hud.primary, hud.primary, 1.0},
      {true, true, false, hud.primary, hud.primary, 0.4},
  };
  for (const auto& c : cases) {
    const HUDCheckboxLook look = hudCheckboxLook(hud, c.on, c.hovering, c.enabled);
    EXPECT_EQ(look.fill, c.fill) << c.on << c.hovering << c.enabled;
    EXPECT_EQ(look.border, c.border) << c.on << c.hovering << c.enabled;
    EXPECT_EQ(look.tick, c.on) << c.on << c.hovering << c.enabled;
    EXPECT_EQ(look.opacity, c.opacity) << c.on << c.hovering << c.enabled;
  }
}

}  // namespace
}  // namespace quendix::design
