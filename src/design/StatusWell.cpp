#include "design/StatusWell.h"

#include "design/Wells.h"

namespace quendix::design {

StatusWellLook statusWellLook(const HUDPalette& hud, const StatusWellState& state) {
  const WellMetrics well;
  switch (state.kind()) {
    case StatusWellState::Kind::icon:
      return {state.payload(), well.glyph, kWellGlyphLineWidth, hud.fg2, hud.seg};
    case StatusWellState::Kind::attention:
      return {state.payload(), well.glyph, kWellGlyphLineWidth, hud.warn, hud.warnBg};
    case StatusWellState::Kind::waiting:
      return {std::nullopt, 14, 2, hud.muted, hud.seg};
    case StatusWellState::Kind::done:
      return {HUDIcon::check, 14, 3, hud.ok, hud.okBg};
  }
  return {state.payload(), well.glyph, kWellGlyphLineWidth, hud.fg2, hud.seg};
}

Color infoButtonGlyphColor(const HUDPalette& hud, bool isShown, bool isHovering) {
  return isShown || isHovering ? hud.fg : hud.muted;
}

}  // namespace quendix::design
