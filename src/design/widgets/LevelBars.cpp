#include "design/widgets/LevelBars.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <cmath>
#include <mutex>

#include "design/PercentText.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

// One element for the whole meter; the bars are not read.
class SpokenMeter final : public QAccessibleWidget {
 public:
  explicit SpokenMeter(HUDLevelBars* bars) : QAccessibleWidget(bars, QAccessible::Indicator) {}
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return QStringLiteral("Microphone level");
      case QAccessible::Value:
        return static_cast<HUDLevelBars*>(widget())->spokenValue();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* meterFactory(const QString&, QObject* object) {
  if (auto* bars = dynamic_cast<HUDLevelBars*>(object)) return new SpokenMeter(bars);
  return nullptr;
}

void announceValue(QObject* object, const QString& value) {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent changed(object, value);
  QAccessible::updateAccessibility(&changed);
}

}  // namespace

HUDLevelBars::HUDLevelBars(Published<float>& level, std::vector<double> heights, bool isActive,
                           QWidget* parent)
    : QWidget(parent), heights_(std::move(heights)), active_(isActive) {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(meterFactory); });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  subscription_ = level.subscribe([this](const float& value) { levelChanged(value); });
}

void HUDLevelBars::levelChanged(float level) {
  level_ = level;
  update();
  announceValue(this, spokenValue());
}

void HUDLevelBars::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  update();
  announceValue(this, spokenValue());
}

QString HUDLevelBars::spokenValue() const {
  if (!active_) return QStringLiteral("Off");
  return QString::fromStdString(
      percentText(static_cast<double>(levelBarsSpokenPercent(level_)) / 100, ""));
}

QSize HUDLevelBars::sizeHint() const {
  return {static_cast<int>(std::ceil(levelBarsWidth(heights_.size()))),
          static_cast<int>(kLevelBarsHeight)};
}

void HUDLevelBars::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const HUDPalette& hud = hudPaletteOf(this);
  const double bottom = (height() + kLevelBarsHeight) / 2;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double total = levelBarsWidth(heights_.size());
  const double start = (width() - total) / 2;
  for (std::size_t i = 0; i < heights_.size(); ++i) {
    const double offset = static_cast<double>(i) * (kLevelBarWidth + kLevelBarSpacing);
    const double x = rtl ? start + total - offset - kLevelBarWidth : start + offset;
    const double h = heights_[i];
    painter.setBrush(
        toQColor(levelBarColor(hud, levelBarLit(i, heights_.size(), level_, active_))));
    painter.drawPath(roundedRectPath(QRectF(x, bottom - h, kLevelBarWidth, h), kLevelBarRadius));
  }
}

MicrophoneLevelValue::MicrophoneLevelValue(QWidget* target, Published<float>& level, bool isOn)
    : QObject(target), target_(target), on_(isOn) {
  subscription_ = level.subscribe([this](const float& value) {
    level_ = value;
    apply();
  });
}

void MicrophoneLevelValue::setOn(bool on) {
  on_ = on;
  apply();
}

QString MicrophoneLevelValue::value() const {
  return QString::fromStdString(microphoneLevelSpokenValue(level_, on_));
}

void MicrophoneLevelValue::apply() {
  if (!target_) return;
  if (auto* button = qobject_cast<QAbstractButton*>(target_.data())) {
    setSpokenValue(button, value());
  } else {
    target_->setAccessibleDescription(value());
  }
}

}  // namespace quendix::design
