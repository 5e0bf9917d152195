#pragma once

namespace quendix::design {

// Where a HUD control's keyboard-focus ring lies: a band of the focus-ring
// width in the palette's `focusRing`, either just outside the control (its
// corners grown by the band so they stay concentric) or just inside it
// (rows, whose neighbours sit flush against them).
struct HUDFocusRingGeometry {
  double outset;        // how far the ring's frame reaches past the control on every side
  double cornerRadius;  // of the ring's outer edge
};
HUDFocusRingGeometry hudFocusRingGeometry(double controlRadius, bool inset);

// The ring shows while the control has keyboard focus, and always while it
// is forced (a screen that shows every ring).
constexpr bool hudFocusRingVisible(bool focused, bool forced) {
  return focused || forced;
}

}  // namespace quendix::design
