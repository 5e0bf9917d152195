#pragma once

#include <optional>
#include <string_view>

#include "design/Color.h"
#include "platform/appearance/AppearanceSource.h"

namespace quendix::design {

// The colour set of the HUD panels and controls: a treatment and 42 colours.
// There are exactly four palettes; which one is in force follows the colour
// scheme and Increase Contrast (`resolve`). A palette is a small value;
// equality compares the treatment first, then the colours in field order.
struct HUDPalette {
  // How the palette is drawn: `light` and `t3` in the light colour scheme,
  // `t1` in the dark one. `t3` is the light-toned set shown while the desktop
  // is dark and Increase Contrast is on.
  enum class Treatment { light, t1, t3 };

  Treatment treatment;
  Color panel, panel2, fg, fg2, muted, faint, border, hair, hover, seg, track, segGroup, segOn,
      control, cborder, field, kbd, switchOff, primary, primaryHover, link, selBg, selRing, selFg,
      rec, warn, warnBg, warnLine, danger, dangerBg, dangerLine, destructive, destructiveHover, ok,
      okBg, info, infoBg, focusRing, innerRing, outerRing, scrim, areaScrim;

  static const HUDPalette& light();
  static const HUDPalette& lightIncreasedContrast();
  static const HUDPalette& dark();
  static const HUDPalette& darkIncreasedContrast();

  // The palette for a colour scheme and the Increase Contrast state.
  static const HUDPalette& resolve(ColorScheme scheme, bool increased);

  // The colour scheme everything drawn inside a surface with this palette
  // uses: dark only for `t1`.
  ColorScheme colorScheme() const {
    return treatment == Treatment::t1 ? ColorScheme::dark : ColorScheme::light;
  }

  friend bool operator==(const HUDPalette&, const HUDPalette&) = default;
};

std::string_view rawValue(HUDPalette::Treatment treatment);
// Accepts exactly "light", "t1" and "t3".
std::optional<HUDPalette::Treatment> treatment(std::string_view rawValue);

}  // namespace quendix::design
