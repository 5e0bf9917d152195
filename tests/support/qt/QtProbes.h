#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// Linking `quendix_test_qt` gives a test program one offscreen QApplication
// for all its cases, with the pinned font, and these pixel probes.

namespace quendix::test {

// The widget drawn with its children into a transparent image, so what it
// leaves unpainted stays clear.
QImage renderTransparent(QWidget& widget);

// Compares colours channel by channel within `tolerance` (antialiasing and
// alpha rounding).
bool near(QColor a, QColor b, int tolerance = 2);

}  // namespace quendix::test
