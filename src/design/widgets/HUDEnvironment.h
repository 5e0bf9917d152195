#pragma once

#include "design/HUDPalette.h"

class QWidget;

namespace quendix::design {

// The palette HUD controls draw with, handed down the widget tree: a control
// reads the one installed on its nearest ancestor (itself included), and the
// light palette when there is none. A HUD panel's surface installs its own;
// a standard window with HUD chrome installs its window theme's.
const HUDPalette& hudPaletteOf(const QWidget* widget);

// Installs `palette` for `root` and everything below it, and has them
// restyled and redrawn (each receives a StyleChange event).
void setHUDPalette(QWidget* root, const HUDPalette& palette);

}  // namespace quendix::design
