#include "design/Switch.h"

namespace quendix::design {

Color switchTrackColor(const HUDPalette& hud, bool isOn) {
  return isOn ? hud.primary : hud.switchOff;
}

double switchKnobX(double progress) {
  const double travel = kSwitchTrackWidth - kSwitchKnobDiameter - 2 * kSwitchKnobInset;
  return kSwitchKnobInset + travel * progress;
}

std::string switchSpokenValue(bool isOn) {
  return isOn ? "On" : "Off";
}

}  // namespace quendix::design
