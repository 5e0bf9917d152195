#include "design/widgets/ListItems.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "design/Switch.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

int milliseconds(double seconds) {
  return static_cast<int>(std::lround(seconds * 1000));
}

}  // namespace

HUDProgressBar::HUDProgressBar(double fraction, QWidget* parent)
    : QWidget(parent), fraction_(fraction), shown_(progressFilled(fraction)) {
  setAccessibleName(QString());
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(static_cast<int>(kProgressBarHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HUDProgressBar::setFraction(double fraction) {
  // Keyed to the raw value: NaN never equals itself, so it always restarts.
  if (fraction == fraction_) return;
  fraction_ = fraction;
  const double target = progressFilled(fraction);
  if (slide_ != nullptr) {
    slide_->stop();
    delete slide_;
    slide_ = nullptr;
  }
  if (reduceMotion_) {
    shown_ = target;
    update();
    return;
  }
  slide_ = new QVariantAnimation(this);
  slide_->setDuration(milliseconds(kProgressSlideSeconds));
  slide_->setEasingCurve(easeOutCurve());
  slide_->setStartValue(shown_);
  slide_->setEndValue(target);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    update();
  });
  slide_->start();
}

QSize HUDProgressBar::sizeHint() const {
  return {0, static_cast<int>(kProgressBarHeight)};
}

void HUDProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const HUDPalette& hud = hudPaletteOf(this);
  const QRectF bar(rect());
  const double radius = bar.height() / 2;
  painter.setBrush(toQColor(hud.track));
  painter.drawPath(roundedRectPath(bar, radius));
  const double w = bar.width() * shown_;
  if (w <= 0) return;
  const double x = layoutDirection() == Qt::RightToLeft ? bar.right() - w : bar.left();
  painter.setBrush(toQColor(hud.primary));
  painter.drawPath(roundedRectPath(QRectF(x, bar.top(), w, bar.height()), std::min(radius, w / 2)));
}

HUDListItem::HUDListItem(bool selected, double radius, std::function<void()> action,
                         QWidget* parent)
    : QAbstractButton(parent), selected_(selected), radius_(radius) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  if (action) connect(this, &QAbstractButton::clicked, this, std::move(action));
  restyle(false);
}

ListItemLook HUDListItem::look() const {
  return listItemLook(hudPaletteOf(this), selected_, hovering_, isDown());
}

QColor HUDListItem::wantedPlate() const {
  const ListItemLook l = look();
  if (l.plate) return toQColor(*l.plate);
  // Clear, in the hover hue, so a fade does not pass through grey.
  QColor clear = toQColor(hudPaletteOf(this).hover);
  clear.setAlpha(0);
  return clear;
}

void HUDListItem::restyle(bool animated) {
  const ListItemLook l = look();
  QPalette qp = palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    qp.setColor(role, toQColor(l.label));
  setPalette(qp);
  if (fade_ != nullptr) {
    fade_->stop();
    delete fade_;
    fade_ = nullptr;
  }
  const QColor wanted = wantedPlate();
  if (!animated || reduceMotion_ || wanted == shownPlate_) {
    shownPlate_ = wanted;
    update();
    return;
  }
  fade_ = new QVariantAnimation(this);
  fade_->setDuration(milliseconds(kListItemHoverSeconds));
  fade_->setEasingCurve(easeOutCurve());
  fade_->setStartValue(shownPlate_);
  fade_->setEndValue(wanted);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shownPlate_ = v.value<QColor>();
    update();
  });
  fade_->start();
}

void HUDListItem::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  restyle(false);
}

void HUDListItem::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

void HUDListItem::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  restyle(true);
  QAbstractButton::enterEvent(event);
}

void HUDListItem::leaveEvent(QEvent* event) {
  hovering_ = false;
  restyle(true);
  QAbstractButton::leaveEvent(event);
}

void HUDListItem::mousePressEvent(QMouseEvent* event) {
  QAbstractButton::mousePressEvent(event);
  restyle(false);
}

void HUDListItem::mouseReleaseEvent(QMouseEvent* event) {
  QAbstractButton::mouseReleaseEvent(event);
  restyle(false);
}

void HUDListItem::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange) restyle(false);
  QAbstractButton::changeEvent(event);
}

void HUDListItem::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  // Made before it was placed under a palette: take that palette's colours.
  if (fade_ == nullptr) restyle(false);
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, radius_);
    ring_->setForced(forceRing_);
  }
}

bool HUDListItem::hitButton(const QPoint& pos) const {
  return roundedRectPath(QRectF(rect()), radius_).contains(QPointF(pos));
}

void HUDListItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plate(rect());
  if (shownPlate_.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(shownPlate_);
    painter.drawPath(roundedRectPath(plate, radius_));
  }
  if (const std::optional<Color> border = look().border)
    strokeInside(painter, plate, radius_, kListItemBorderWidth, toQColor(*border));
}

HUDBadge::HUDBadge(const QString& text, bool outlined, QWidget* parent)
    : QWidget(parent), text_(text), outlined_(outlined) {
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HUDBadge::sizeHint() const {
  const double textWidth = QFontMetricsF(HUDFont::mini()).horizontalAdvance(text_);
  return {static_cast<int>(std::ceil(textWidth + 2 * kBadgePadding)),
          static_cast<int>(kBadgeHeight)};
}

void HUDBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BadgeLook look = badgeLook(hudPaletteOf(this), outlined_);
  const QRectF outline(rect());
  if (look.plate) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(*look.plate));
    painter.drawPath(roundedRectPath(outline, kBadgeRadius));
  }
  if (look.border) strokeInside(painter, outline, kBadgeRadius, 1, toQColor(*look.border));
  painter.setFont(HUDFont::mini());
  painter.setPen(toQColor(look.text));
  painter.drawText(outline.adjusted(kBadgePadding, 0, -kBadgePadding, 0),
                   Qt::AlignCenter | Qt::TextSingleLine, text_);
}

HUDLinkButton::HUDLinkButton(const QString& title, std::optional<HUDIcon> icon,
                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), action_(std::move(action)) {
  setText(title);
  setAccessibleName(title);
  setFont(HUDFont::bodyMedium());
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void HUDLinkButton::setTitleFont(const QFont& font) {
  setFont(font);
  updateGeometry();
  update();
}

QFont HUDLinkButton::titleFont() const {
  QFont f = font();
  f.setUnderline(isUnderlined());
  return f;
}

bool HUDLinkButton::isUnderlined() const {
  return linkUnderlined(hovering_, isEnabled());
}

void HUDLinkButton::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

QSize HUDLinkButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  double width = metrics.horizontalAdvance(text());
  if (icon_) width += kLinkIconSpacing + kLinkIconSize;
  const double height = std::max({kLinkMinHeight, metrics.height(), kLinkIconSize});
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void HUDLinkButton::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HUDLinkButton::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void HUDLinkButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, kLinkFocusRingRadius);
    ring_->setForced(forceRing_);
  }
}

void HUDLinkButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(hudControlOpacity(isEnabled()));
  const QColor color = toQColor(hudPaletteOf(this).link);
  const QFont f = titleFont();
  const QFontMetricsF metrics(f);
  const double titleWidth = metrics.horizontalAdvance(text());
  const double contentWidth = titleWidth + (icon_ ? kLinkIconSpacing + kLinkIconSize : 0);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double start = (width() - contentWidth) / 2;
  const double titleX = rtl ? start + contentWidth - titleWidth : start;
  painter.setFont(f);
  painter.setPen(color);
  painter.drawText(QRectF(titleX, 0, titleWidth + 1, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  if (!icon_) return;
  const double iconX = rtl ? start : start + titleWidth + kLinkIconSpacing;
  paintGlyph(painter, *icon_,
             QRectF(iconX, height() / 2.0 - kLinkIconSize / 2, kLinkIconSize, kLinkIconSize),
             kLinkIconLineWidth, color, rtl);
}

}  // namespace quendix::design
