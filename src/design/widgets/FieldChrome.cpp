#include "design/widgets/FieldChrome.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "design/FieldChrome.h"
#include "design/widgets/BorderOverlay.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

HUDFieldChrome::HUDFieldChrome(QWidget* content, std::optional<double> height, QWidget* parent)
    : QWidget(parent), content_(content) {
  auto* layout = new QHBoxLayout(this);
  const int padding = static_cast<int>(kHUDFieldChromePadding);
  layout->setContentsMargins(padding, 0, padding, 0);
  layout->setSpacing(0);
  layout->addWidget(content, 1, Qt::AlignVCenter);
  if (height) {
    height_ = static_cast<int>(std::lround(*height));
    setFixedHeight(*height_);
  }
  border_ = new BorderOverlay(this, [this](QPainter& painter, const QRectF& rect) {
    const HUDFieldChromeBorder b =
        hudFieldChromeBorder(hudPaletteOf(this), focused_, invalid_, hovering_);
    strokeInside(painter, rect, kHUDFieldChromeRadius, b.width, toQColor(b.color));
  });
}

QSize HUDFieldChrome::sizeHint() const {
  QSize hint = QWidget::sizeHint();
  if (height_) hint.setHeight(*height_);
  return hint;
}

void HUDFieldChrome::setFocused(bool focused) {
  focused_ = focused;
  restyle();
}

void HUDFieldChrome::setInvalid(bool invalid) {
  invalid_ = invalid;
  restyle();
}

void HUDFieldChrome::setHovering(bool hovering) {
  hovering_ = hovering;
  restyle();
}

void HUDFieldChrome::restyle() {
  update();
  border_->update();
}

void HUDFieldChrome::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) update();
  QWidget::changeEvent(event);
}

void HUDFieldChrome::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(hudPaletteOf(this).field));
  painter.drawPath(roundedRectPath(QRectF(rect()), kHUDFieldChromeRadius));
}

}  // namespace quendix::design
