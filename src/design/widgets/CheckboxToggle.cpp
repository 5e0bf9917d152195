#include "design/widgets/CheckboxToggle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "design/CheckboxToggle.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

constexpr double kTickSize = 12;
constexpr double kTickLineWidth = 3;
constexpr double kLabelOffset = kHUDCheckboxSide + kHUDCheckboxSpacing;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QString spokenState(bool on) {
  return on ? QStringLiteral("Checked") : QStringLiteral("Unchecked");
}

}  // namespace

HUDCheckbox::HUDCheckbox(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  speaksValue(this);
  setCheckable(true);
  setText(label);
  setAccessibleName(label);
  setSpokenValue(this, spokenState(false));
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setFont(HUDFont::bodyMedium());
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    setSpokenValue(this, spokenState(on));
    update();
  });
}

void HUDCheckbox::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

// The box's first baseline lies 12.5 px below its top; the label's first
// baseline is lined up with it, whichever of the two then has to move down.
double HUDCheckbox::boxTop() const {
  return std::max(0.0, QFontMetricsF(font()).ascent() - kHUDCheckboxBaseline);
}

double HUDCheckbox::textTop() const {
  return std::max(0.0, kHUDCheckboxBaseline - QFontMetricsF(font()).ascent());
}

QRectF HUDCheckbox::boxRect() const {
  const double x = layoutDirection() == Qt::RightToLeft ? width() - kHUDCheckboxSide : 0;
  return {x, boxTop(), kHUDCheckboxSide, kHUDCheckboxSide};
}

QRectF HUDCheckbox::textRect(double width) const {
  const double available = std::max(1.0, width - kLabelOffset);
  const QRectF bounds =
      QFontMetricsF(font()).boundingRect(QRectF(0, 0, available, 1e6), kTextFlags, text());
  const double x =
      layoutDirection() == Qt::RightToLeft ? width - kLabelOffset - available : kLabelOffset;
  return {x, textTop(), available, bounds.height()};
}

QSize HUDCheckbox::sizeHint() const {
  const double natural = QFontMetricsF(font()).horizontalAdvance(text());
  const int w = static_cast<int>(std::ceil(kLabelOffset + natural));
  return {w, heightForWidth(w)};
}

QSize HUDCheckbox::minimumSizeHint() const {
  const int w = static_cast<int>(std::ceil(kLabelOffset));
  return {w, static_cast<int>(std::ceil(boxTop() + kHUDCheckboxSide))};
}

int HUDCheckbox::heightForWidth(int width) const {
  const QRectF label = textRect(width);
  return static_cast<int>(std::ceil(std::max(boxTop() + kHUDCheckboxSide, label.bottom())));
}

void HUDCheckbox::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, kHUDCheckboxRadius);
    ring_->setForced(forceRing_);
    placeRing();
  }
}

void HUDCheckbox::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  placeRing();
}

void HUDCheckbox::placeRing() {
  if (ring_) ring_->setControlArea(boxRect().toAlignedRect());
}

void HUDCheckbox::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HUDCheckbox::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void HUDCheckbox::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
      update();
      break;
    case QEvent::LayoutDirectionChange:
    case QEvent::FontChange:
      updateGeometry();
      placeRing();
      break;
    default:
      break;
  }
  QAbstractButton::changeEvent(event);
}

void HUDCheckbox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const HUDPalette& hud = hudPaletteOf(this);
  const HUDCheckboxLook look = hudCheckboxLook(hud, isChecked(), hovered_, isEnabled());
  painter.setOpacity(look.opacity);
  const QRectF box = boxRect();
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(look.fill));
  painter.drawPath(roundedRectPath(box, kHUDCheckboxRadius));
  strokeInside(painter, box, kHUDCheckboxRadius, 1, toQColor(look.border));
  if (look.tick) {
    const QPointF c = box.center();
    paintGlyph(painter, HUDIcon::check,
               QRectF(c.x() - kTickSize / 2, c.y() - kTickSize / 2, kTickSize, kTickSize),
               kTickLineWidth, Qt::white);
  }
  painter.setFont(font());
  painter.setPen(toQColor(hud.fg));
  const int flags = Qt::AlignTop | Qt::TextWordWrap |
                    (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  painter.drawText(textRect(width()), flags, text());
}

}  // namespace quendix::design
