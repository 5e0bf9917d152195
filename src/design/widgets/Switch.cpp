#include "design/widgets/Switch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <mutex>

#include "design/Theme.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

// Spoken as a toggle: a checkable button, checked while on, whose value
// reads "On" or "Off".
class SpokenSwitch final : public QAccessibleWidget {
 public:
  explicit SpokenSwitch(HUDSwitch* toggle) : QAccessibleWidget(toggle, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QString::fromStdString(switchSpokenValue(toggle()->isOn()));
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = toggle()->isOn();
    s.pressed = toggle()->isDown();
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name != pressAction() && name != toggleAction()) return QAccessibleWidget::doAction(name);
    if (toggle()->isEnabled()) toggle()->click();
  }

 private:
  HUDSwitch* toggle() const { return static_cast<HUDSwitch*>(widget()); }
};

QAccessibleInterface* switchFactory(const QString&, QObject* object) {
  if (auto* toggle = dynamic_cast<HUDSwitch*>(object)) return new SpokenSwitch(toggle);
  return nullptr;
}

}  // namespace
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
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(switchFactory); });
  setAccessibleName(label);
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
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent stateEvent(this, changed);
    QAccessible::updateAccessibility(&stateEvent);
    QAccessibleValueChangeEvent valueEvent(this, QString::fromStdString(switchSpokenValue(on_)));
    QAccessible::updateAccessibility(&valueEvent);
  }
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
