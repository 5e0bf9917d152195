#include "design/widgets/FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "design/HUDFocusRing.h"
#include "design/Theme.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

FocusRing::FocusRing(QWidget* control, double controlRadius, QColor color, double opacity)
    : FocusRing(control, controlRadius, std::optional<QColor>(color), opacity, false) {}

FocusRing::FocusRing(QWidget* control, double controlRadius, std::optional<QColor> color,
                     double opacity, bool inset)
    : QWidget(control->parentWidget()),
      control_(control),
      controlRadius_(controlRadius),
      color_(color),
      opacity_(opacity),
      inset_(inset) {
  hideFromSpeech(this);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  control->installEventFilter(this);
  follow();
}

FocusRing* FocusRing::hud(QWidget* control, double controlRadius, bool inset) {
  return new FocusRing(control, controlRadius, std::nullopt, 1.0, inset);
}

void FocusRing::setControlArea(QRect area) {
  area_ = area;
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
  return control_ && control_->isVisible() && hudFocusRingVisible(control_->hasFocus(), forced_);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_) {
    switch (event->type()) {
      case QEvent::ParentChange:
        // Stay a sibling, or the band would be drawn in the old parent.
        setParent(control_->parentWidget());
        follow();
        break;
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::ZOrderChange:
      case QEvent::StyleChange:
        follow();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FocusRing::follow() {
  if (!control_ || parentWidget() == nullptr) return;
  const int out =
      static_cast<int>(std::lround(hudFocusRingGeometry(controlRadius_, inset_).outset));
  const QRect around =
      area_ ? area_->translated(control_->geometry().topLeft()) : control_->geometry();
  setGeometry(around.adjusted(-out, -out, out, out));
  setVisible(ringVisible());
  raise();
  update();
}

void FocusRing::paintEvent(QPaintEvent*) {
  if (!control_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor c = color_ ? *color_ : toQColor(hudPaletteOf(control_).focusRing);
  c.setAlphaF(c.alphaF() * opacity_);
  strokeInside(painter, QRectF(rect()), hudFocusRingGeometry(controlRadius_, inset_).cornerRadius,
               Theme::kFocusRingWidth, c);
}

}  // namespace quendix::design
