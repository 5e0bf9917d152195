#pragma once

#include "design/Color.h"
#include "design/HUDPalette.h"

namespace quendix::design {

// The tinted, bordered box of inline notes, warnings and errors.
enum class HUDNoteTone { warn, danger, info, ok };

struct HUDNoteBoxColors {
  Color fill;
  Color border;  // 1 px inside the box's edge
};
// Warnings and errors have border colours of their own; information and
// success borders are their accent at 32 % opacity.
HUDNoteBoxColors hudNoteBoxColors(HUDNoteTone tone, const HUDPalette& hud);

}  // namespace quendix::design
