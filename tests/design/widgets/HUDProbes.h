#pragma once

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QPalette>
#include <QWidget>
#include <cmath>

// Small helpers of the HUD control probes.
namespace quendix::test {

// A colour as drawn at `opacity` over white.
inline QColor onWhite(QColor c, double opacity = 1.0) {
  const double a = c.alphaF() * opacity;
  auto mix = [a](int v) { return static_cast<int>(std::lround(v * a + 255 * (1 - a))); };
  return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// The pointer enters or leaves `widget` (Qt's own hover bookkeeping needs a
// real pointer, which the offscreen platform does not move).
inline void pointerEnters(QWidget& widget) {
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(&widget, &enter);
}
inline void pointerLeaves(QWidget& widget) {
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&widget, &leave);
}

// A window with an opaque white background, so drawn colours can be read.
inline void paintWhite(QWidget& window) {
  window.setAutoFillBackground(true);
  QPalette white;
  white.setColor(QPalette::Window, Qt::white);
  window.setPalette(white);
}

}  // namespace quendix::test
