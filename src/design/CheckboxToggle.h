#pragma once

#include "design/Color.h"
#include "design/HUDPalette.h"

namespace quendix::design {

// The HUD checkbox: a 16 px rounded box (radius 4) before the toggle's label,
// filled and ticked when on.
struct HUDCheckboxLook {
  Color fill;
  Color border;  // 1 px inside the box's edge
  bool tick;     // the white check mark, on only
  double opacity;
};
// Off, the border turns `faint` under the pointer, only while enabled; on,
// fill and border are `primary` whatever the pointer does. Disabled: 0.4.
HUDCheckboxLook hudCheckboxLook(const HUDPalette& hud, bool on, bool hovering, bool enabled);

// Box metrics: side, corner radius, space before the label, and how far
// below the box's top the label's first baseline lies (the box's height
// less 3.5).
inline constexpr double kHUDCheckboxSide = 16;
inline constexpr double kHUDCheckboxRadius = 4;
inline constexpr double kHUDCheckboxSpacing = 8;
inline constexpr double kHUDCheckboxBaseline = kHUDCheckboxSide - 3.5;

}  // namespace quendix::design
