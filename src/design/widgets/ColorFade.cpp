#include "design/widgets/ColorFade.h"

#include <QVariantAnimation>
#include <QWidget>

#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

constexpr int kStateChangeMilliseconds = 150;

}  // namespace

void ColorFade::stop() {
  if (transition_ == nullptr) return;
  transition_->stop();
  delete transition_;
  transition_ = nullptr;
}

void ColorFade::fadeTo(const QColor& wanted, bool reduceMotion) {
  stop();
  if (reduceMotion || wanted == shown_) {
    shown_ = wanted;
    control_->update();
    return;
  }
  transition_ = new QVariantAnimation(control_);
  transition_->setDuration(kStateChangeMilliseconds);
  transition_->setEasingCurve(easeOutCurve());
  transition_->setStartValue(shown_);
  transition_->setEndValue(wanted);
  QObject::connect(transition_, &QVariantAnimation::valueChanged, control_,
                   [this](const QVariant& v) {
                     shown_ = v.value<QColor>();
                     control_->update();
                   });
  transition_->start();
}

}  // namespace quendix::design
