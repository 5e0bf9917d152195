#pragma once

#include <QColor>
#include <QPixmap>

#include "platform/appearance/AppearanceSource.h"
#include "shell/StatusItemPresentation.h"

class QPainter;
class QRectF;

namespace quendix {

// Draws the status item's icon into a square. A tray icon has no title and
// no room for one, so what the title would say is drawn into the icon where
// it fits: the countdown's digit, the pause glyph, the upload ring, and the
// dot (a corner dot for attention, a centred recording-coloured dot while
// live). `label` is the colour of the panel's text.
// `dotOpacity` is the live dot's pulse.
void paintStatusIcon(QPainter& painter, const QRectF& box, const StatusItemPresentation& p,
                     const QColor& label, ColorScheme scheme, double dotOpacity = 1);

// The icon at `side` × `side` device-independent pixels.
QPixmap statusIconPixmap(const StatusItemPresentation& p, int side, const QColor& label,
                         ColorScheme scheme, double devicePixelRatio = 1, double dotOpacity = 1);

// The warning and recording colours of the item, from the design tokens.
QColor statusWarningColor(ColorScheme scheme);
QColor statusRecordingColor(ColorScheme scheme);

}  // namespace quendix
