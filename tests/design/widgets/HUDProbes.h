#pragma once

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QPalette>
#include <QWidget>
#include <cmath>

// Small helpers of the HUD control probes.
namespace quendix::test {

// `top` drawn at `opacity` over the opaque colour `below`.
inline QColor composite(QColor top, QColor below, double opacity = 1.0) {
  const double a = top.alphaF() * opacity;
  auto mix = [a](int t, int b) { return static_cast<int>(std::lround(t * a + b * (1 - a))); };
  return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()),
                mix(top.blue(), below.blue()));
}
// A colour as drawn at `opacity` over white.
inline QColor onWhite(QColor c, double opacity = 1.0) {
  return composite(c, Qt::white, opacity);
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
