#include "design/widgets/Switch.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "design/Theme.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
  auto lerp = [t](double x, double y) { return x + (y - x) * t; };
  return QColor::fromRgbF(static_cast<float>(lerp(a.redF(), b.redF())),
                          static_cast<float>(lerp(a.greenF(), b.greenF())),
                          static_cast<float>(lerp(a.blueF(), b.blueF())),
                          static_cast<float>(lerp(a.alphaF(), b.alphaF())));
}

}  // namespace

HUDSwitch::HUDSwitch(const QString& label, bool isOn, std::function<void(bool)> onToggle,
                     QWidget* parent)
    : QAbstractButton(parent), on_(isOn), progress_(isOn ? 1 : 0), onToggle_(std::move(onToggle)) {
  speaksValue(this);
  setAccessibleName(label);
  setSpokenValue(this, QString::fromStdString(switchSpokenValue(on_)));
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    on_ = !on_;
    showValue(!reduceMotion_);
    if (onToggle_) onToggle_(on_);
  });
}

void HUDSwitch::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  showValue(false);
}

void HUDSwitch::showValue(bool animated) {
  setSpokenValue(this, QString::fromStdString(switchSpokenValue(on_)));
  const double target = on_ ? 1 : 0;
  if (slide_ != nullptr) {
    slide_->stop();
    delete slide_;
    slide_ = nullptr;
  }
  if (!animated) {
    progress_ = target;
    update();
    return;
  }
  slide_ = new QVariantAnimation(this);
  slide_->setDuration(static_cast<int>(std::lround(kSwitchSlideSeconds * 1000)));
  slide_->setEasingCurve(easeOutCurve());
  slide_->setStartValue(progress_);
  slide_->setEndValue(target);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toDouble();
    update();
  });
  slide_->start();
}

void HUDSwitch::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

QSize HUDSwitch::sizeHint() const {
  return {static_cast<int>(kSwitchTrackWidth),
          static_cast<int>(kSwitchTrackHeight + 2 * kSwitchVerticalPadding)};
}

void HUDSwitch::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, kSwitchFocusRingRadius);
    ring_->setForced(forceRing_);
  }
}

bool HUDSwitch::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

void HUDSwitch::paintEvent(QPaintEvent*) {
  // The dimming applies to the switch as a whole, not to each of its shapes.
  QImage layer(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(devicePixelRatio());
  layer.fill(Qt::transparent);
  paintSwitch(layer);
  QPainter painter(this);
  painter.setOpacity(hudControlOpacity(isEnabled()));
  painter.drawImage(QPoint(0, 0), layer);
}

void HUDSwitch::paintSwitch(QImage& layer) const {
  QPainter painter(&layer);
  painter.setRenderHint(QPainter::Antialiasing);
  const HUDPalette& hud = hudPaletteOf(this);
  const QRectF track((width() - kSwitchTrackWidth) / 2, (height() - kSwitchTrackHeight) / 2,
                     kSwitchTrackWidth, kSwitchTrackHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(mix(toQColor(switchTrackColor(hud, false)),
                       toQColor(switchTrackColor(hud, true)), progress_));
  painter.drawPath(roundedRectPath(track, kSwitchTrackHeight / 2));

  // The knob's trailing end is the right in a left-to-right layout.
  const double along = layoutDirection() == Qt::RightToLeft ? 1 - progress_ : progress_;
  const QRectF knob(track.left() + switchKnobX(along), track.top() + kSwitchKnobInset,
                    kSwitchKnobDiameter, kSwitchKnobDiameter);
  // A 1 px shadow below the knob; soft edges are left to antialiasing.
  painter.setBrush(toQColor(Color::black(0.25f)));
  painter.drawEllipse(knob.translated(0, 1));
  painter.setBrush(Qt::white);
  painter.drawEllipse(knob);
}

}  // namespace quendix::design
