#include "design/ListItems.h"

namespace quendix::design {

double progressFilled(double fraction) {
  if (fraction < 1) return fraction >= 0 ? fraction : 0;
  return 1;  // also for NaN, which compares false above
}

ListItemLook listItemLook(const HUDPalette& hud, bool selected, bool hovering, bool pressed) {
  if (selected) return {hud.selFg, hud.selBg, hud.selRing};
  if (hovering || pressed) return {hud.fg2, hud.hover, std::nullopt};
  return {hud.fg2, std::nullopt, std::nullopt};
}

BadgeLook badgeLook(const HUDPalette& hud, bool outlined) {
  if (outlined) return {hud.muted, std::nullopt, hud.cborder};
  return {hud.fg2, hud.seg, std::nullopt};
}

}  // namespace quendix::design
