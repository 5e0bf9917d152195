#include "design/widgets/StatusWell.h"

#include <QEvent>
#include <QPainter>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

HUDStatusWell::HUDStatusWell(StatusWellState state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setFixedSize(sizeHint());
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(QString());
  rebuild();
}

void HUDStatusWell::setState(StatusWellState state) {
  if (state == state_) return;
  state_ = state;
  rebuild();
}

QSize HUDStatusWell::sizeHint() const {
  return {static_cast<int>(kStatusWellSide), static_cast<int>(kStatusWellSide)};
}

void HUDStatusWell::rebuild() {
  const StatusWellLook look = statusWellLook(hudPaletteOf(this), state_);
  if (look.glyph) {
    if (spinner_ != nullptr) {
      spinner_->hide();
      spinner_->deleteLater();
    }
    spinner_ = nullptr;
  } else if (spinner_ == nullptr) {
    spinner_ = new HUDSpinner(look.glyphSize, look.lineWidth, toQColor(look.glyphColor),
                              kStatusWellSpinnerTrackOpacity, this);
    spinner_->setGeometry(rect());
    spinner_->show();
  }
  update();
}

void HUDStatusWell::followPalette() {
  if (spinner_ != nullptr)
    spinner_->setColor(toQColor(statusWellLook(hudPaletteOf(this), state_).glyphColor));
}

void HUDStatusWell::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) followPalette();
  QWidget::changeEvent(event);
}

void HUDStatusWell::showEvent(QShowEvent* event) {
  // Made before it was placed under a palette: take that palette's colours.
  followPalette();
  QWidget::showEvent(event);
}

void HUDStatusWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const StatusWellLook look = statusWellLook(hudPaletteOf(this), state_);
  const QRectF tile(0, 0, kStatusWellSide, kStatusWellSide);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(look.fill));
  painter.drawPath(roundedRectPath(tile, kStatusWellRadius));
  if (!look.glyph) return;
  const double g = look.glyphSize;
  paintGlyph(painter, *look.glyph,
             QRectF(tile.center().x() - g / 2, tile.center().y() - g / 2, g, g), look.lineWidth,
             toQColor(look.glyphColor), layoutDirection() == Qt::RightToLeft);
}

}  // namespace quendix::design
