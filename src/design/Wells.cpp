#include "design/Wells.h"

#include <algorithm>

namespace quendix::design {

KeyCapLook keyCapLook(const HUDPalette& hud, bool onPrimary) {
  if (onPrimary) return {Color::white(), Color::white(0.2f)};
  return {hud.fg2, hud.kbd};
}

double keyCapWidth(double textWidth) {
  return std::max(kKeyCapMinimumSide, textWidth + 2 * kKeyCapPadding);
}

double captionExtraLineSpacing(double size, double lineHeight) {
  return std::max(0.0, lineHeight - 1.2 * size);
}

}  // namespace quendix::design
