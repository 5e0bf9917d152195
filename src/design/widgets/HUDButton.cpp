#include "design/widgets/HUDButton.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "design/Wells.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {

HUDButton::HUDButton(const QString& title, HUDButtonStyle style, std::function<void()> action,
                     QWidget* parent)
    : QAbstractButton(parent), style_(style), action_(std::move(action)) {
  setText(title);
  setAccessibleName(title);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(style_.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
  // Keyboard presses set the pressed flag as well as the mouse.
  connect(this, &QAbstractButton::pressed, this, [this] { stateChanged(); });
  connect(this, &QAbstractButton::released, this, [this] { stateChanged(); });
  plate_.set(wantedPlate());
}

void HUDButton::setIcon(std::optional<Icon> icon) {
  icon_ = icon;
  updateGeometry();
  update();
}

void HUDButton::setKeyCap(std::optional<KeyCap> cap) {
  keyCap_ = std::move(cap);
  updateGeometry();
  update();
}

void HUDButton::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

void HUDButton::setReduceMotion(bool on) {
  reduceMotion_ = on;
  stateChanged();
}

HUDButtonState HUDButton::state() const {
  return {isEnabled(), hovered_, isDown(), hasFocus(), forceRing_};
}

QColor HUDButton::wantedPlate() const {
  const HUDPalette& hud = hudPaletteOf(this);
  const QColor plate =
      toQColor(hudButtonLook(style_.kind, style_.disabledOpacity, hud, state()).plate);
  if (plate.alpha() > 0) return plate;
  // Clear, in the hue of the active plate, so a fade does not pass through grey.
  HUDButtonState active;
  active.hovering = true;
  QColor hue = toQColor(hudButtonLook(style_.kind, style_.disabledOpacity, hud, active).plate);
  hue.setAlpha(0);
  return hue;
}

void HUDButton::stateChanged() {
  plate_.fadeTo(wantedPlate(), reduceMotion_);
}

QFont HUDButton::labelFont() const {
  return designFont(style_.fontSize, style_.weight);
}

namespace {

QFont keyCapFont() {
  return designFont(kKeyCapFontSize, Theme::FontWeight::medium);
}

}  // namespace

double HUDButton::keyCapWidth() const {
  if (!keyCap_) return 0;
  return style_.spacing +
         design::keyCapWidth(QFontMetricsF(keyCapFont()).horizontalAdvance(keyCap_->text));
}

double HUDButton::contentWidth() const {
  double width = QFontMetricsF(labelFont()).horizontalAdvance(text());
  if (icon_) width += icon_->size + (text().isEmpty() ? 0 : style_.spacing);
  return width + keyCapWidth();
}

QRectF HUDButton::keyCapRect() const {
  if (!keyCap_) return {};
  // The cap closes the label: at its trailing end, inside the insets.
  const double available = std::max(0.0, width() - style_.leading - style_.trailing);
  const double scale = shownLabelScale();
  const double drawn = std::min(contentWidth() * scale, available);
  const double capWidth = (keyCapWidth() - style_.spacing) * scale;
  const double capHeight = kKeyCapMinimumSide * scale;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double start = (rtl ? style_.trailing : style_.leading) + (available - drawn) / 2;
  const double x = rtl ? start : start + drawn - capWidth;
  return {x, (height() - capHeight) / 2, capWidth, capHeight};
}

double HUDButton::shownLabelScale() const {
  return labelScale(contentWidth(), width() - style_.leading - style_.trailing,
                    hudButtonMinimumScaleFactor(style_.fontSize));
}

QSize HUDButton::sizeHint() const {
  const double w = style_.leading + contentWidth() + style_.trailing;
  return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(style_.height))};
}

QSize HUDButton::minimumSizeHint() const {
  return {static_cast<int>(std::ceil(style_.leading + style_.trailing)),
          static_cast<int>(std::ceil(style_.height))};
}

void HUDButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  // Made before it was placed under a palette: take that palette's plate.
  if (plate_.transition() == nullptr) plate_.set(wantedPlate());
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, style_.radius);
    ring_->setForced(forceRing_);
  }
}

void HUDButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  stateChanged();
  QAbstractButton::enterEvent(event);
}

void HUDButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  stateChanged();
  QAbstractButton::leaveEvent(event);
}

void HUDButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) stateChanged();
  if (event->type() == QEvent::StyleChange) {
    // A new palette: no easing from the old palette's colours.
    plate_.stop();
    plate_.set(wantedPlate());
    update();
  }
  QAbstractButton::changeEvent(event);
}

bool HUDButton::hitButton(const QPoint& pos) const {
  return roundedRectPath(QRectF(rect()), style_.radius).contains(QPointF(pos));
}

void HUDButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const HUDButtonLook look =
      hudButtonLook(style_.kind, style_.disabledOpacity, hudPaletteOf(this), state());
  painter.setOpacity(look.opacity);
  const QRectF outline(rect());
  if (plate_.shown().alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate_.shown());
    painter.drawPath(roundedRectPath(outline, style_.radius));
  }
  if (look.border) strokeInside(painter, outline, style_.radius, 1, toQColor(*look.border));

  // The label: centred between the insets, shrunk, then truncated.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const double left = rtl ? style_.trailing : style_.leading;
  const double available = std::max(0.0, outline.width() - style_.leading - style_.trailing);
  const double natural = contentWidth();
  const double scale = shownLabelScale();
  const double drawn = std::min(natural * scale, available);
  const QColor fg = toQColor(look.label);
  const QFont font = labelFont();
  const QFontMetricsF metrics(font);
  const double lead = icon_ ? icon_->size + (text().isEmpty() ? 0 : style_.spacing) : 0;
  const double trail = keyCapWidth();
  const QString shown =
      metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, available / scale - lead - trail));

  painter.save();
  painter.translate(left + (available - drawn) / 2, outline.center().y());
  painter.scale(scale, scale);
  const double width = drawn / scale;
  const double height = outline.height() / scale;
  if (icon_) {
    const double side = icon_->size;
    const double x = rtl ? width - side : 0;
    paintGlyph(painter, icon_->icon, QRectF(x, -side / 2, side, side), icon_->lineWidth, fg, rtl);
  }
  painter.setFont(font);
  painter.setPen(fg);
  const double textWidth = std::max(0.0, width - lead - trail);
  const QRectF textArea = rtl ? QRectF(trail, -height / 2, textWidth, height)
                              : QRectF(lead, -height / 2, textWidth, height);
  painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
  painter.restore();
  if (keyCap_) {
    const QRectF cap = keyCapRect();
    const KeyCapLook capLook = keyCapLook(hudPaletteOf(this), keyCap_->onPrimary);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(capLook.plate));
    painter.drawPath(roundedRectPath(cap, kKeyCapRadius * scale));
    QFont capFont = keyCapFont();
    capFont.setPixelSize(std::max(1, static_cast<int>(std::lround(kKeyCapFontSize * scale))));
    painter.setFont(capFont);
    painter.setPen(toQColor(capLook.text));
    painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, keyCap_->text);
  }
}

}  // namespace quendix::design
