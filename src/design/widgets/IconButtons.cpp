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

}  // namespace

// ---------------------------------------------------------------------------

HUDRingButton::HUDRingButton(double ringRadius, bool ringInset, std::function<void()> action,
                             QWidget* parent)
    : QAbstractButton(parent),
      ringRadius_(ringRadius),
      ringInset_(ringInset),
      action_(std::move(action)) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  QObject::connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void HUDRingButton::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

void HUDRingButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, ringRadius_, ringInset_);
    ring_->setForced(forceRing_);
  }
}

void HUDRingButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HUDRingButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void HUDRingButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::StyleChange) update();
  QAbstractButton::changeEvent(event);
}

// ---------------------------------------------------------------------------

HUDIconButton::HUDIconButton(HUDIcon icon, const QString& label, Options options,
                             std::function<void()> action, QWidget* parent)
    : HUDRingButton(options.radius, false, std::move(action), parent),
      icon_(icon),
      options_(std::move(options)) {
  speaksValue(this);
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

QSize HUDIconButton::sizeHint() const {
  return square(options_.size);
}

void HUDIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(hudControlOpacity(isEnabled()));
  const HUDSquareButtonColors colors =
      hudIconButtonColors(hudPaletteOf(this), options_.isProminent, options_.isOn, options_.tint,
                          isHovered(), isEnabled());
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
    : HUDRingButton(kTextIconRadius, false, std::move(action), parent),
      size_(size),
      fontSize_(fontSize) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setText(text);
  setToolTip(label);
  setAccessibleName(label);
}

QSize HUDTextIconButton::sizeHint() const {
  return square(size_);
}

void HUDTextIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(hudControlOpacity(isEnabled()));
  const HUDSquareButtonColors colors =
      hudTextIconButtonColors(hudPaletteOf(this), isHovered(), isEnabled());
  const QRectF outline(rect());
  paintPlate(painter, outline, kTextIconRadius, colors.plate);
  painter.setFont(designFont(fontSize_, Theme::FontWeight::semibold));
  painter.setPen(toQColor(colors.content));
  painter.drawText(outline, Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---------------------------------------------------------------------------

HUDRowButton::HUDRowButton(double radius, bool selected, std::function<void()> action,
                           QWidget* parent)
    : HUDRingButton(radius, /*ringInset=*/true, std::move(action), parent),
      radius_(radius),
      selected_(selected) {}

void HUDRowButton::setSelected(bool selected) {
  selected_ = selected;
  update();
}

bool HUDRowButton::hitButton(const QPoint& pos) const {
  return roundedRectPath(QRectF(rect()), radius_).contains(QPointF(pos));
}

void HUDRowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintPlate(painter, QRectF(rect()), radius_,
             hudRowBackground(hudPaletteOf(this), selected_, isHovered(), isEnabled()));
}

}  // namespace quendix::design
