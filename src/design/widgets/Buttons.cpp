#include "design/widgets/Buttons.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>

#include "design/widgets/Accessibility.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/Loading.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {
constexpr double kIconTextSpacing = 6;
constexpr double kFocusRingOpacity = 0.4;
}  // namespace

DSButton::DSButton(const QString& title, Options options, std::function<void()> action,
                   QWidget* parent)
    : QAbstractButton(parent), options_(options), action_(std::move(action)) {
  speaksValue(this);
  setText(title);
  setAccessibleName(title);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(options_.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!loading_ && action_) action_();
  });
  background_.set(wantedBackground());
}

QColor DSButton::wantedBackground() const {
  const ButtonColors colors = buttonColors(options_.variant, isEnabled(), hovered_, isDown());
  if (colors.background) return token(*colors.background);
  // Clear, in the hue of the hover plate so a fade in does not pass through grey.
  QColor hover = token(*buttonColors(options_.variant, true, true, false).background);
  hover.setAlpha(0);
  return hover;
}

void DSButton::stateChanged() {
  const QColor wanted = wantedBackground();
  pressedShown_ = isDown();
  background_.fadeTo(wanted, reduceMotion_);
}

void DSButton::setReduceMotion(bool on) {
  reduceMotion_ = on;
  stateChanged();
}

void DSButton::mousePressEvent(QMouseEvent* event) {
  QAbstractButton::mousePressEvent(event);
  if (isDown() != pressedShown_) stateChanged();
}

void DSButton::mouseReleaseEvent(QMouseEvent* event) {
  QAbstractButton::mouseReleaseEvent(event);
  if (isDown() != pressedShown_) stateChanged();
}

DSButton* DSButton::iconButton(HUDIcon icon, const QString& label, ButtonVariant variant,
                               Theme::ControlSize size, std::function<void()> action,
                               QWidget* parent) {
  auto* button =
      new DSButton(QString(), Options{variant, size, false, icon}, std::move(action), parent);
  button->iconOnly_ = true;
  button->setToolTip(label);
  button->setAccessibleName(label);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

void DSButton::setLoading(bool loading) {
  loading_ = loading;
  setSpokenValue(this, loading ? QStringLiteral("Loading") : QString());
  if (loading)
    FrameTicker::add(this);
  else
    FrameTicker::remove(this);
  update();
}

void DSButton::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

QColor DSButton::token(Theme::ColorToken t) const {
  return tokenColor(t, this);
}

QFont DSButton::labelFont() const {
  return designFont(buttonMetrics(options_.size).labelSize, buttonLabelWeight(options_.variant));
}

QSize DSButton::sizeHint() const {
  const ButtonMetrics m = buttonMetrics(options_.size);
  const int height = static_cast<int>(m.height);
  if (iconOnly_) return {height, height};
  double width = 2 * m.horizontalPadding + QFontMetricsF(labelFont()).horizontalAdvance(text());
  if (loading_ || options_.icon)
    width += (loading_ ? m.spinnerSize : m.symbolSize) + kIconTextSpacing;
  return {static_cast<int>(std::ceil(width)), height};
}

QSize DSButton::minimumSizeHint() const {
  const ButtonMetrics m = buttonMetrics(options_.size);
  return iconOnly_ ? sizeHint()
                   : QSize(static_cast<int>(2 * m.horizontalPadding), static_cast<int>(m.height));
}

void DSButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (!ring_ && parentWidget()) {
    ring_ = new FocusRing(this, buttonCornerRadius(iconOnly_), token(Theme::ColorToken::ring),
                          kFocusRingOpacity);
    ring_->setForced(forceRing_);
  }
}

void DSButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  stateChanged();
  QAbstractButton::enterEvent(event);
}

void DSButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  stateChanged();
  QAbstractButton::leaveEvent(event);
}

void DSButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) stateChanged();
  if (event->type() == QEvent::StyleChange) {
    // A new colour scheme: no easing from the old scheme's colours.
    if (ring_) ring_->setColor(token(Theme::ColorToken::ring));
    background_.set(wantedBackground());
  }
  QAbstractButton::changeEvent(event);
}

bool DSButton::hitButton(const QPoint& pos) const {
  return roundedRectPath(QRectF(rect()), buttonCornerRadius(iconOnly_)).contains(QPointF(pos));
}

void DSButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool enabled = isEnabled();
  painter.setOpacity(buttonOpacity(enabled));
  const ButtonColors colors = buttonColors(options_.variant, enabled, hovered_, isDown());
  const double radius = buttonCornerRadius(iconOnly_);
  const QRectF outline(rect());
  if (background_.shown().alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_.shown());
    painter.drawPath(roundedRectPath(outline, radius));
  }
  if (colors.border) strokeInside(painter, outline, radius, 1, token(*colors.border));

  const QColor fg = token(*colors.text);
  const ButtonMetrics m = buttonMetrics(options_.size);
  if (iconOnly_) {
    const double side = m.iconButtonSymbolSize;
    if (options_.icon)
      paintGlyph(
          painter, *options_.icon,
          QRectF(outline.center().x() - side / 2, outline.center().y() - side / 2, side, side), 2,
          fg, layoutDirection() == Qt::RightToLeft);
    return;
  }
  const QFont font = labelFont();
  const QFontMetricsF metrics(font);
  const double leadSize = loading_ ? m.spinnerSize : (options_.icon ? m.symbolSize : 0);
  const double lead = leadSize > 0 ? leadSize + kIconTextSpacing : 0;
  const double available = outline.width() - 2 * m.horizontalPadding - lead;
  const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, available));
  const double contentWidth = lead + metrics.horizontalAdvance(shown);
  double x = outline.center().x() - contentWidth / 2;
  const double cy = outline.center().y();
  if (loading_) {
    paintSpinner(painter, QRectF(x, cy - leadSize / 2, leadSize, leadSize), 2, fg);
  } else if (options_.icon) {
    paintGlyph(painter, *options_.icon, QRectF(x, cy - leadSize / 2, leadSize, leadSize), 2, fg,
               layoutDirection() == Qt::RightToLeft);
  }
  x += lead;
  painter.setFont(font);
  painter.setPen(fg);
  painter.drawText(QRectF(x, outline.top(), outline.right() - x, outline.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace quendix::design
