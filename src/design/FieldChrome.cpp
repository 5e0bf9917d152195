#include "design/FieldChrome.h"

namespace quendix::design {

HUDFieldChromeBorder hudFieldChromeBorder(const HUDPalette& hud, bool focused, bool invalid,
                                          bool hovering) {
  if (invalid) return {hud.danger, 2};
  if (focused) return {hud.focusRing, 2};
  if (hovering) return {hud.faint, 1};
  return {hud.cborder, 1};
}

HUDBannerStyle hudBannerStyle(BannerKind kind, const HUDPalette& hud) {
  switch (kind) {
    case BannerKind::info:
      return {HUDNoteTone::info, HUDIcon::alertCircle, hud.info};
    case BannerKind::success:
      return {HUDNoteTone::ok, HUDIcon::circleCheck, hud.ok};
    case BannerKind::warning:
      return {HUDNoteTone::warn, HUDIcon::warning, hud.warn};
    case BannerKind::error:
      return {HUDNoteTone::danger, HUDIcon::alertCircle, hud.danger};
  }
  return {HUDNoteTone::info, HUDIcon::alertCircle, hud.info};
}

}  // namespace quendix::design
