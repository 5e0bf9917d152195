#include "design/widgets/StatusMark.h"

#include <QEvent>
#include <QPainter>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {
constexpr double kSide = 20;
constexpr double kGlyph = 12;
}  // namespace

HUDStatusMark::HUDStatusMark(HUDStatusTone tone, HUDIcon icon, QWidget* parent)
    : QWidget(parent), tone_(tone), icon_(icon) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
}

void HUDStatusMark::setTone(HUDStatusTone tone) {
  tone_ = tone;
  update();
}

void HUDStatusMark::setIcon(HUDIcon icon) {
  icon_ = icon;
  update();
}

void HUDStatusMark::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) update();
  QWidget::changeEvent(event);
}

void HUDStatusMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const HUDStatusMarkColors colors = hudStatusMarkColors(tone_, hudPaletteOf(this));
  const QRectF frame((width() - kSide) / 2, (height() - kSide) / 2, kSide, kSide);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(colors.fill));
  painter.drawEllipse(frame);
  const QPointF c = frame.center();
  paintGlyph(painter, icon_, QRectF(c.x() - kGlyph / 2, c.y() - kGlyph / 2, kGlyph, kGlyph),
             hudStatusMarkLineWidth(icon_), toQColor(colors.mark),
             layoutDirection() == Qt::RightToLeft);
}

}  // namespace quendix::design
