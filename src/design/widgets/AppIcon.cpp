#include "design/widgets/AppIcon.h"

#include <QPainter>
#include <cmath>

#include "design/AppIcon.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

HUDAppIcon::HUDAppIcon(QImage icon, const QString& name, double size, double radius,
                       QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), name_(name), size_(size), radius_(radius) {
  hideFromSpeech(this);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
}

void HUDAppIcon::setIcon(QImage icon) {
  icon_ = std::move(icon);
  update();
}

QString HUDAppIcon::letter() const {
  if (!icon_.isNull()) return {};
  return QString::fromStdString(appIconLetter(name_.toStdString()));
}

QSize HUDAppIcon::sizeHint() const {
  const int side = static_cast<int>(std::ceil(size_));
  return {side, side};
}

void HUDAppIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame(0, 0, size_, size_);
  if (!icon_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, icon_);
    return;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(kAppIconPlaceholder));
  painter.drawPath(roundedRectPath(frame, radius_));
  painter.setFont(designFont(size_ * 0.5, Theme::FontWeight::bold));
  painter.setPen(Qt::white);
  painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, letter());
}

}  // namespace quendix::design
