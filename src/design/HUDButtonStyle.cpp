#include "design/HUDButtonStyle.h"

#include <algorithm>

namespace quendix::design {

std::string_view rawValue(HUDButtonStyle::Kind kind) {
  switch (kind) {
    case HUDButtonStyle::Kind::primary:
      return "primary";
    case HUDButtonStyle::Kind::outline:
      return "outline";
    case HUDButtonStyle::Kind::ghost:
      return "ghost";
    case HUDButtonStyle::Kind::destructive:
      return "destructive";
    case HUDButtonStyle::Kind::dangerText:
      return "dangerText";
    case HUDButtonStyle::Kind::dangerGhost:
      return "dangerGhost";
  }
  return "primary";
}

HUDButtonLook hudButtonLook(HUDButtonStyle::Kind kind, double disabledOpacity,
                            const HUDPalette& hud, const HUDButtonState& state) {
  using Kind = HUDButtonStyle::Kind;
  const bool active = hudButtonActive(state.enabled, state.hovering, state.pressed);
  HUDButtonLook look{};
  switch (kind) {
    case Kind::primary:
      look.label = Color::white();
      look.plate = active ? hud.primaryHover : hud.primary;
      break;
    case Kind::outline:
      look.label = hud.fg;
      look.plate = active ? hud.hover : hud.control;
      look.border = hud.cborder;
      break;
    case Kind::ghost:
      look.label = hud.fg2;
      look.plate = active ? hud.hover : Color::clear();
      break;
    case Kind::destructive:
      look.label = Color::white();
      look.plate = active ? hud.destructiveHover : hud.destructive;
      break;
    case Kind::dangerText:
      look.label = hud.danger;
      look.plate = active ? hud.dangerBg : Color::clear();
      break;
    case Kind::dangerGhost:
      look.label = hud.danger;
      look.plate = active ? hud.hover : Color::clear();
      break;
  }
  look.opacity = state.enabled ? 1.0 : disabledOpacity;
  look.ringVisible = state.focused || state.forceFocusRing;
  return look;
}

double hudButtonMinimumScaleFactor(double fontSize) {
  return std::max(0.8, std::min(1.0, 11.0 / fontSize));
}

double labelScale(double naturalWidth, double available, double minimumScale) {
  if (!(naturalWidth > available) || naturalWidth <= 0) return 1.0;
  return std::clamp(available / naturalWidth, std::min(minimumScale, 1.0), 1.0);
}

}  // namespace quendix::design
