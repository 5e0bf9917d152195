#include "launcher/widgets/LauncherTextLink.h"

#include <QPainter>

#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::launcher {

using namespace design;

namespace {
constexpr int kMinimumHeight = 24;
constexpr double kRingRadius = 4;
}  // namespace

LauncherTextLink::LauncherTextLink(const QString& title, double fontSize,
                                   std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)) {
  setText(title);
  setFont(designFont(fontSize, Theme::FontWeight::medium));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QObject::connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

QColor LauncherTextLink::textColor() const {
  return toQColor(hudPaletteOf(this).link);
}

QSize LauncherTextLink::sizeHint() const {
  const QFontMetricsF metrics(font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
          std::max(kMinimumHeight, static_cast<int>(std::ceil(metrics.height())))};
}

void LauncherTextLink::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(textColor());
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void LauncherTextLink::showEvent(QShowEvent* event) {
  if (ring_ == nullptr && parentWidget() != nullptr) ring_ = FocusRing::hud(this, kRingRadius);
  QAbstractButton::showEvent(event);
}

}  // namespace quendix::launcher
