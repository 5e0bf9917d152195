#include "design/CheckboxToggle.h"

#include "design/IconButtons.h"

namespace quendix::design {

HUDCheckboxLook hudCheckboxLook(const HUDPalette& hud, bool on, bool hovering, bool enabled) {
  HUDCheckboxLook look{};
  look.opacity = hudControlOpacity(enabled);
  look.tick = on;
  if (on) {
    look.fill = hud.primary;
    look.border = hud.primary;
  } else {
    look.fill = hud.control;
    look.border = hovering && enabled ? hud.faint : hud.cborder;
  }
  return look;
}

}  // namespace quendix::design
