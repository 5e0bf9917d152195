#pragma once

#include <optional>

#include "design/Color.h"
#include "design/HUDPalette.h"

namespace quendix::design {

// The colours of the HUD's square icon and text buttons and of its
// selectable rows. Hover counts only while the control is enabled; none of
// them has a pressed shade of its own.

struct HUDSquareButtonColors {
  Color plate;    // clear at rest
  Color content;  // the icon or the text
};

// Prominent wins over on: a primary plate and a white icon, whatever the
// tint. Otherwise on or hovered shades the plate, and the icon takes the
// tint, else `fg2`.
HUDSquareButtonColors hudIconButtonColors(const HUDPalette& hud, bool prominent, bool on,
                                          std::optional<Color> tint, bool hovering, bool enabled);
HUDSquareButtonColors hudTextIconButtonColors(const HUDPalette& hud, bool hovering, bool enabled);
// Selected wins over hover, also while the row is disabled.
Color hudRowBackground(const HUDPalette& hud, bool selected, bool hovering, bool enabled);

// HUD controls other than rows and the text-button style are drawn at 0.4
// while disabled.
constexpr double hudControlOpacity(bool enabled) {
  return enabled ? 1.0 : 0.4;
}

}  // namespace quendix::design
