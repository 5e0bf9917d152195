#pragma once

#include <functional>

#include "design/HUDPalette.h"

class QWidget;

namespace quendix::design {
class HUDGlyph;
class HUDSpinner;
class HUDText;
}  // namespace quendix::design

namespace quendix::launcher {

// A colour of the HUD palette, by its field.
using PaletteRole = design::Color design::HUDPalette::*;

// Runs `apply` with the HUD palette of `widget`'s tree now, when it is
// shown and whenever the palette changes, so a colour picked from the
// palette follows the panel (a view is often built before it is placed
// under the panel's surface).
void followHUDPalette(QWidget* widget, std::function<void(const design::HUDPalette&)> apply);

// Pieces drawn in one palette colour, following the palette.
void tint(design::HUDGlyph* glyph, PaletteRole role);
void tint(design::HUDSpinner* spinner, PaletteRole role);
void tint(design::HUDText* text, PaletteRole role);

}  // namespace quendix::launcher
