#pragma once

#include <string>

#include "design/Color.h"
#include "design/HUDPalette.h"

namespace quendix::design {

// The HUD's on/off switch: a capsule track with a round white knob flush at
// its trailing end when on and its leading end when off, 2 px of clickable
// padding above and below.
inline constexpr double kSwitchTrackWidth = 34;
inline constexpr double kSwitchTrackHeight = 20;
inline constexpr double kSwitchKnobDiameter = 16;
inline constexpr double kSwitchKnobInset = 2;
inline constexpr double kSwitchVerticalPadding = 2;
inline constexpr double kSwitchFocusRingRadius = 12;
// A click slides the knob over this long (eased out), at once under Reduce
// Motion; a value set from elsewhere is drawn at once.
inline constexpr double kSwitchSlideSeconds = 0.15;

// `primary` when on, `switchOff` when off.
Color switchTrackColor(const HUDPalette& hud, bool isOn);
// The knob's left edge within the track, left to right, for a knob
// `progress` of the way from off (0) to on (1).
double switchKnobX(double progress);
// Disabled controls of the HUD are drawn at 0.4.
inline double hudControlOpacity(bool enabled) {
  return enabled ? 1.0 : 0.4;
}
// "On" or "Off".
std::string switchSpokenValue(bool isOn);

}  // namespace quendix::design
