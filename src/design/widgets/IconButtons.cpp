#include "design/widgets/IconButtons.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "design/IconButtons.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

constexpr double kTextIconRadius = 7;

QSize square(double side) {
  const int s = static_cast<int>(std::ceil(side));
  return {s, s};
}

void paintPlate(QPainter& painter, const QRectF& outline, double radius, Color plate) {
  if (plate.alpha <= 0) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(plate));
  painter.drawPath(roundedRectPath(outline, radius));
}

// The pieces every button here shares: hover tracking, focus and a fresh
// draw whenever the state or the palette changes.
void setUpButton(QAbstractButton* button, const std::function<void()>* action) {
  button->setAttribute(Qt::WA_Hover);
  button->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(button, &QAbstractButton::clicked, button, [action] {
    if (*action) (*action)();
  });
}

bool restyles(const QEvent* event) {
  return event->type() == QEvent::EnabledChange || event->type() == QEvent::StyleChange;
}

}  // namespace

// ---------------------------------------------------------------------------

HUDIconButton::HUDIconButton(HUDIcon icon, const QString& label, Options options,
                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      icon_(icon),
      options_(std::move(options)),
      action_(std::move(action)) {
  speaksValue(this);
  setUpButton(this, &action_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setToolTip(label);
  setAccessibleName(options_.spokenLabel.value_or(label));
  setSpokenSelected(this, options_.isOn);
}

void HUDIconButton::setOn(bool on) {
  options_.isOn = on;
  setSpokenSelected(this, on);
  update();
}

void HUDIconButton::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

QSize HUDIconButton::sizeHint() const {
  return square(options_.size);
}

void HUDIconButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, options_.radius);
    ring_->setForced(forceRing_);
  }
}

void HUDIconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HUDIconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void HUDIconButton::changeEvent(QEvent* event) {
  if (restyles(event)) update();
  QAbstractButton::changeEvent(event);
}

void HUDIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(hudControlOpacity(isEnabled()));
  const HUDSquareButtonColors colors =
      hudIconButtonColors(hudPaletteOf(this), options_.isProminent, options_.isOn, options_.tint,
                          hovered_, isEnabled());
  const QRectF outline(rect());
  paintPlate(painter, outline, options_.radius, colors.plate);
  const double side = options_.glyph;
  paintGlyph(painter, icon_,
             QRectF(outline.center().x() - side / 2, outline.center().y() - side / 2, side, side),
             options_.lineWidth, toQColor(colors.content), layoutDirection() == Qt::RightToLeft);
}

// ---------------------------------------------------------------------------

HUDTextIconButton::HUDTextIconButton(const QString& text, const QString& label, double size,
                                     double fontSize, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), size_(size), fontSize_(fontSize), action_(std::move(action)) {
  setUpButton(this, &action_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setText(text);
  setToolTip(label);
  setAccessibleName(label);
}

void HUDTextIconButton::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

QSize HUDTextIconButton::sizeHint() const {
  return square(size_);
}

void HUDTextIconButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, kTextIconRadius);
    ring_->setForced(forceRing_);
  }
}

void HUDTextIconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HUDTextIconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void HUDTextIconButton::changeEvent(QEvent* event) {
  if (restyles(event)) update();
  QAbstractButton::changeEvent(event);
}

void HUDTextIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(hudControlOpacity(isEnabled()));
  const HUDSquareButtonColors colors =
      hudTextIconButtonColors(hudPaletteOf(this), hovered_, isEnabled());
  const QRectF outline(rect());
  paintPlate(painter, outline, kTextIconRadius, colors.plate);
  painter.setFont(designFont(fontSize_, Theme::FontWeight::semibold));
  painter.setPen(toQColor(colors.content));
  painter.drawText(outline, Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---------------------------------------------------------------------------

HUDRowButton::HUDRowButton(double radius, bool selected, std::function<void()> action,
                           QWidget* parent)
    : QAbstractButton(parent), radius_(radius), selected_(selected), action_(std::move(action)) {
  setUpButton(this, &action_);
}

void HUDRowButton::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void HUDRowButton::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

void HUDRowButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, radius_, /*inset=*/true);
    ring_->setForced(forceRing_);
  }
}

void HUDRowButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HUDRowButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void HUDRowButton::changeEvent(QEvent* event) {
  if (restyles(event)) update();
  QAbstractButton::changeEvent(event);
}

bool HUDRowButton::hitButton(const QPoint& pos) const {
  return roundedRectPath(QRectF(rect()), radius_).contains(QPointF(pos));
}

void HUDRowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPlate(painter, QRectF(rect()), radius_,
             hudRowBackground(hudPaletteOf(this), selected_, hovered_, isEnabled()));
}

}  // namespace quendix::design
