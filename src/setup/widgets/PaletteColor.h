#pragma once

#include <QColor>
#include <functional>

#include "design/HUDPalette.h"

class QWidget;

namespace quendix::setup {

// Calls `apply` with the colour `pick` takes from the widget's HUD palette
// now, when it is shown and whenever its style changes, so the colour
// follows the window's appearance.
void followHUDColor(QWidget* widget, std::function<design::Color(const design::HUDPalette&)> pick,
                    std::function<void(const QColor&)> apply);

}  // namespace quendix::setup
