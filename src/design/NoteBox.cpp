#include "design/NoteBox.h"

namespace quendix::design {
namespace {
constexpr float kAccentBorderOpacity = 0.32f;

Color faded(Color c) {
  return c.withAlpha(c.alpha * kAccentBorderOpacity);
}
}  // namespace

HUDNoteBoxColors hudNoteBoxColors(HUDNoteTone tone, const HUDPalette& hud) {
  switch (tone) {
    case HUDNoteTone::warn:
      return {hud.warnBg, hud.warnLine};
    case HUDNoteTone::danger:
      return {hud.dangerBg, hud.dangerLine};
    case HUDNoteTone::info:
      return {hud.infoBg, faded(hud.info)};
    case HUDNoteTone::ok:
      return {hud.okBg, faded(hud.ok)};
  }
  return {hud.infoBg, faded(hud.info)};
}

}  // namespace quendix::design
