#include "design/widgets/Glyphs.h"

#include <QPainter>
#include <cmath>

#include "design/widgets/Accessibility.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {
QRectF centredSquare(const QRect& area, double side) {
  return {area.x() + (area.width() - side) / 2, area.y() + (area.height() - side) / 2, side, side};
}
}  // namespace

HUDGlyph::HUDGlyph(HUDIcon icon, double size, double lineWidth, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), lineWidth_(lineWidth) {
  hideFromSpeech(this);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
}

void HUDGlyph::setColor(QColor color) {
  color_ = color;
  update();
}

QSize HUDGlyph::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void HUDGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor color = color_.isValid() ? color_ : palette().color(QPalette::WindowText);
  paintGlyph(painter, icon_, centredSquare(rect(), size_), lineWidth_, color,
             layoutDirection() == Qt::RightToLeft);
}

QuendixMark::QuendixMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
  hideFromSpeech(this);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QuendixMark::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void QuendixMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF box = centredSquare(rect(), size_);
  for (const LogoLayer& layer : logoLayers()) {
    painter.setBrush(toQColor(layer.color));
    painter.drawPath(toPainterPath(
        pathInRect(layer.path, kLogoBox, box.x(), box.y(), box.width(), box.height())));
  }
}

}  // namespace quendix::design
