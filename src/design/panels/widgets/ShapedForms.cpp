#include "design/panels/widgets/ShapedForms.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QVector>
#include <QWidget>

namespace quendix::design {

QRegion dimmingRows(const QRect& area) {
  QVector<QRect> rows;
  rows.reserve(area.height() / 2 + 1);
  for (int y = area.top(); y <= area.bottom(); y += 2)
    rows.push_back({area.left(), y, area.width(), 1});
  QRegion region;
  region.setRects(rows.constData(), static_cast<int>(rows.size()));
  return region;
}

QRegion regionOf(const QPainterPath& path, const QSize& size) {
  if (size.isEmpty()) return {};
  QBitmap bitmap(size);
  bitmap.clear();
  QPainter painter(&bitmap);
  painter.fillPath(path, Qt::color1);
  painter.end();
  return QRegion(bitmap);
}

QColor opaque(QColor color) {
  color.setAlpha(255);
  return color;
}

void applyShape(QWidget& window, const QRegion* shape) {
  if (!shape) {
    if (!window.mask().isEmpty()) window.clearMask();
    return;
  }
  // An empty mask means none to Qt: one pixel outside the window stands for
  // showing nothing.
  const QRegion wanted = shape->isEmpty() ? QRegion(-1, -1, 1, 1) : *shape;
  if (window.mask() != wanted) window.setMask(wanted);
}

}  // namespace quendix::design
