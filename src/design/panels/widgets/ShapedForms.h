#pragma once

#include <QColor>
#include <QRect>
#include <QRegion>

class QPainterPath;
class QWidget;

namespace quendix::design {

// The forms a translucent surface takes where no compositing manager runs:
// the window's X shape keeps only what it draws opaque, so the desktop shows
// through (and clicks reach it) everywhere else. Main thread only.

// Every other row of `area`: painted in the scrim's colour, half of what
// lies below still shows, which reads as dimmed.
QRegion dimmingRows(const QRect& area);

// The pixels `path` covers in a widget of `size`.
QRegion regionOf(const QPainterPath& path, const QSize& size);

// `color` without its transparency, as it must be drawn where nothing
// blends it.
QColor opaque(QColor color);

// The window of `window` shows only `shape`; none clears the shape.
void applyShape(QWidget& window, const QRegion* shape);

}  // namespace quendix::design
