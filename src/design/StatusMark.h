#pragma once

#include "design/Color.h"
#include "design/HUDIcon.h"
#include "design/HUDPalette.h"

namespace quendix::design {

// The small round badge that marks an item's state (an upload card's done,
// warning, information or neutral).

enum class HUDStatusTone { ok, warn, info, muted };

struct HUDStatusMarkColors {
  Color fill;  // the 20 px circle
  Color mark;  // the glyph
};
HUDStatusMarkColors hudStatusMarkColors(HUDStatusTone tone, const HUDPalette& hud);
// The tick is drawn heavier (3.0 icon units) than every other mark (2.6).
double hudStatusMarkLineWidth(HUDIcon icon);

}  // namespace quendix::design
