#include "design/widgets/InfoButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/StatusWell.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"

namespace quendix::design {
namespace {

class ExplanationText final : public HUDText {
 public:
  ExplanationText(const QString& text, QWidget* parent)
      : HUDText(text, designFont(13, Theme::FontWeight::regular), kInfoPopoverLineSpacing, parent) {
  }

 protected:
  QColor defaultTextColor() const override { return toQColor(hudPaletteOf(this).fg); }
};

}  // namespace

InfoPopover::InfoPopover(const QString& text, QWidget* button)
    : QWidget(button, Qt::Popup | Qt::FramelessWindowHint), button_(button) {
  setAttribute(Qt::WA_DeleteOnClose);
  // A child of its button, the explanation is drawn in the palette of the
  // row it belongs to, and follows it while open.
  text_ = new ExplanationText(text, this);
  const int padding = static_cast<int>(kInfoPopoverPadding);
  const int column = static_cast<int>(kInfoPopoverTextWidth);
  text_->setGeometry(padding, padding, column, text_->heightForWidth(column));
  setFixedSize(column + 2 * padding, text_->height() + 2 * padding);
}

void InfoPopover::showEvent(QShowEvent* event) {
  setAttribute(Qt::WA_NoMouseReplay, false);
  QWidget::showEvent(event);
}

void InfoPopover::mousePressEvent(QMouseEvent* event) {
  // The press that closes the popup would otherwise be replayed to the
  // button under it, which would open the explanation again.
  if (button_ &&
      button_->rect().contains(button_->mapFromGlobal(event->globalPosition().toPoint())))
    setAttribute(Qt::WA_NoMouseReplay);
  QWidget::mousePressEvent(event);
}

void InfoPopover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), toQColor(hudPaletteOf(this).panel));
}

HUDInfoButton::HUDInfoButton(const QString& title, const QString& text, QWidget* parent)
    : QAbstractButton(parent), text_(text) {
  speaksValue(this);
  setAccessibleName(QStringLiteral("About %1").arg(title));
  setSpokenHint(this, text);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] { toggle(); });
}

void HUDInfoButton::toggle() {
  if (isShown()) {
    popover_->close();
    update();
    return;
  }
  auto* popover = new InfoPopover(text_, this);
  popover_ = popover;
  // Below the button, centred on it.
  const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
  popover->move(below.x() - popover->width() / 2, below.y());
  connect(popover, &QObject::destroyed, this, [this] { update(); });
  popover->show();
  update();
}

QColor HUDInfoButton::glyphColor() const {
  return toQColor(infoButtonGlyphColor(hudPaletteOf(this), isShown(), hovering_));
}

void HUDInfoButton::setForceFocusRing(bool forced) {
  forceRing_ = forced;
  if (ring_) ring_->setForced(forced);
}

QSize HUDInfoButton::sizeHint() const {
  return {static_cast<int>(kInfoButtonSide), static_cast<int>(kInfoButtonSide)};
}

void HUDInfoButton::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  if (!ring_ && parentWidget()) {
    ring_ = FocusRing::hud(this, kInfoButtonFocusRingRadius);
    ring_->setForced(forceRing_);
  }
}

void HUDInfoButton::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HUDInfoButton::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void HUDInfoButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double g = kInfoButtonGlyphSize;
  paintGlyph(painter, HUDIcon::info, QRectF(width() / 2.0 - g / 2, height() / 2.0 - g / 2, g, g),
             kInfoButtonGlyphLineWidth, glyphColor(), layoutDirection() == Qt::RightToLeft);
}

}  // namespace quendix::design
