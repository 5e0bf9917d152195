#include "design/IconButtons.h"

namespace quendix::design {

HUDSquareButtonColors hudIconButtonColors(const HUDPalette& hud, bool prominent, bool on,
                                          std::optional<Color> tint, bool hovering, bool enabled) {
  const bool hovered = hovering && enabled;
  if (prominent) return {hovered ? hud.primaryHover : hud.primary, Color::white()};
  return {on || hovered ? hud.hover : Color::clear(), tint.value_or(hud.fg2)};
}

HUDSquareButtonColors hudTextIconButtonColors(const HUDPalette& hud, bool hovering, bool enabled) {
  return {hovering && enabled ? hud.hover : Color::clear(), hud.fg2};
}

Color hudRowBackground(const HUDPalette& hud, bool selected, bool hovering, bool enabled) {
  if (selected) return hud.selBg;
  return hovering && enabled ? hud.hover : Color::clear();
}

}  // namespace quendix::design
