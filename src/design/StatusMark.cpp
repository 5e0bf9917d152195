#include "design/StatusMark.h"

namespace quendix::design {

HUDStatusMarkColors hudStatusMarkColors(HUDStatusTone tone, const HUDPalette& hud) {
  switch (tone) {
    case HUDStatusTone::ok:
      return {hud.okBg, hud.ok};
    case HUDStatusTone::warn:
      return {hud.warnBg, hud.warn};
    case HUDStatusTone::info:
      return {hud.infoBg, hud.info};
    case HUDStatusTone::muted:
      return {hud.seg, hud.muted};
  }
  return {hud.seg, hud.muted};
}

double hudStatusMarkLineWidth(HUDIcon icon) {
  return icon == HUDIcon::check ? 3.0 : 2.6;
}

}  // namespace quendix::design
