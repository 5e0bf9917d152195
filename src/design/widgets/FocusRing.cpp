#include "design/widgets/FocusRing.h"

#include <QEvent>
#include <QPainter>

#include "design/Theme.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

FocusRing::FocusRing(QWidget* control, double controlRadius, QColor color, double opacity)
    : QWidget(control->parentWidget()),
      control_(control),
      controlRadius_(controlRadius),
      color_(color),
      opacity_(opacity) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  control->installEventFilter(this);
  follow();
}

void FocusRing::setForced(bool forced) {
  forced_ = forced;
  follow();
}

void FocusRing::setColor(QColor color) {
  color_ = color;
  update();
}

void FocusRing::setControlRadius(double radius) {
  controlRadius_ = radius;
  update();
}

bool FocusRing::ringVisible() const {
  return control_ && control_->isVisible() && (forced_ || control_->hasFocus());
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::ZOrderChange:
        follow();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FocusRing::follow() {
  if (!control_) return;
  const int w = static_cast<int>(Theme::kFocusRingWidth);
  setGeometry(control_->geometry().adjusted(-w, -w, w, w));
  setVisible(ringVisible());
  raise();
  update();
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor c = color_;
  c.setAlphaF(c.alphaF() * opacity_);
  strokeInside(painter, QRectF(rect()), controlRadius_ + Theme::kFocusRingWidth,
               Theme::kFocusRingWidth, c);
}

}  // namespace quendix::design
