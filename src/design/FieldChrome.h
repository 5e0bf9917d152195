#pragma once

#include "design/Color.h"
#include "design/Components.h"
#include "design/HUDIcon.h"
#include "design/HUDPalette.h"
#include "design/NoteBox.h"

namespace quendix::design {

// The frame HUD screens draw around a field of their own making (the
// shortcut recorder): a `field` plate of radius 8 whose border tells the
// state. The border is the focus sign: no ring, no animation.
struct HUDFieldChromeBorder {
  Color color;
  double width;  // inside the plate's outline
};
// First match wins: invalid (danger, 2), focused (focusRing, 2), hovered
// (faint, 1), at rest (cborder, 1).
HUDFieldChromeBorder hudFieldChromeBorder(const HUDPalette& hud, bool focused, bool invalid,
                                          bool hovering);
inline constexpr double kHUDFieldChromeRadius = 8;
inline constexpr double kHUDFieldChromePadding = 10;  // left and right of the content

// An inline HUD message by kind: the tone of its box, its icon and the
// icon's colour. Information and errors share the icon, not the colours.
struct HUDBannerStyle {
  HUDNoteTone tone;
  HUDIcon icon;
  Color iconColor;
};
HUDBannerStyle hudBannerStyle(BannerKind kind, const HUDPalette& hud);

}  // namespace quendix::design
