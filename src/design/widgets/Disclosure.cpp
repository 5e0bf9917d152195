#include "design/widgets/Disclosure.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

#include "design/widgets/FocusRing.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
class HUDDisclosure::Header final : public QAbstractButton {
 public:
  Header(const QString& title, HUDDisclosure* owner) : QAbstractButton(owner), owner_(owner) {
    setText(title);
    setAccessibleName(title);
    setFont(HUDFont::bodyMedium());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF metrics(font());
    const double width =
        kDisclosureChevronSize + kDisclosureSpacing + metrics.horizontalAdvance(text());
    const double height = std::max({kDisclosureHeaderMinHeight, metrics.height()});
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QAbstractButton::showEvent(event);
    if (ring_ == nullptr && parentWidget())
      ring_ = FocusRing::hud(this, kDisclosureFocusRingRadius);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = toQColor(hudPaletteOf(this).link);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double s = kDisclosureChevronSize;
    const double chevronX = rtl ? width() - s : 0;
    const QRectF chevron(chevronX, height() / 2.0 - s / 2, s, s);
    painter.save();
    painter.translate(chevron.center());
    painter.rotate(owner_->angle_ * 180 / std::numbers::pi);
    painter.translate(-chevron.center());
    paintGlyph(painter, HUDIcon::chevronRight, chevron, kDisclosureChevronLineWidth, color, rtl);
    painter.restore();
    painter.setFont(font());
    painter.setPen(color);
    const double textX = rtl ? 0 : s + kDisclosureSpacing;
    painter.drawText(QRectF(textX, 0, width() - s - kDisclosureSpacing, height()),
                     (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
  }

 private:
  HUDDisclosure* owner_;
  FocusRing* ring_ = nullptr;
};

HUDDisclosure::HUDDisclosure(const QString& title, bool expanded,
                             std::function<QWidget*()> makeContent,
                             std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent),
      expanded_(expanded),
      makeContent_(std::move(makeContent)),
      onToggle_(std::move(onToggle)) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(static_cast<int>(kDisclosureSpacing));
  header_ = new Header(title, this);
  layout_->addWidget(header_, 0, Qt::AlignLeading);
  connect(header_, &QAbstractButton::clicked, this, [this] {
    present(!expanded_, !reduceMotion_);
    if (onToggle_) onToggle_(expanded_);
  });
  present(expanded, false);
}

QAbstractButton* HUDDisclosure::header() const {
  return header_;
}

void HUDDisclosure::setExpanded(bool expanded) {
  if (expanded != expanded_) present(expanded, false);
}

void HUDDisclosure::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange && turn_ == nullptr) {
    angle_ = disclosureChevronAngle(expanded_, layoutDirection() == Qt::RightToLeft);
    header_->update();
  }
  QWidget::changeEvent(event);
}

void HUDDisclosure::present(bool expanded, bool animated) {
  expanded_ = expanded;
  finishTurn();
  QWidget* entering = nullptr;
  if (expanded_ && !holder_ && makeContent_) {
    if (QWidget* content = makeContent_()) {
      holder_ = new QWidget(this);
      auto* inset = new QVBoxLayout(holder_);
      inset->setContentsMargins(static_cast<int>(kDisclosureContentInset), 0, 0, 0);
      inset->addWidget(content);
      content_ = content;
      layout_->addWidget(holder_);
      holder_->show();
      entering = holder_;
    }
  } else if (!expanded_ && holder_) {
    leaving_ = holder_;
    holder_ = nullptr;
    content_ = nullptr;
  }
  const double from = angle_;
  const double to = disclosureChevronAngle(expanded_, layoutDirection() == Qt::RightToLeft);
  if (!animated) {
    angle_ = to;
    dropLeaving();
    header_->update();
    return;
  }
  // The chevron turns and the content fades in or out under one animation.
  auto fade = [](QWidget* holder, double opacity) {
    auto* effect = new QGraphicsOpacityEffect(holder);
    effect->setOpacity(opacity);
    holder->setGraphicsEffect(effect);
    return effect;
  };
  QPointer<QGraphicsOpacityEffect> fadeIn = entering ? fade(entering, 0) : nullptr;
  QPointer<QGraphicsOpacityEffect> fadeOut = leaving_ ? fade(leaving_, 1) : nullptr;
  turn_ = new QVariantAnimation(this);
  turn_->setDuration(static_cast<int>(std::lround(kDisclosureTurnSeconds * 1000)));
  turn_->setEasingCurve(easeOutCurve());
  turn_->setStartValue(0.0);
  turn_->setEndValue(1.0);
  connect(turn_, &QVariantAnimation::valueChanged, this,
          [this, from, to, fadeIn, fadeOut](const QVariant& v) {
            const double p = v.toDouble();
            angle_ = from + (to - from) * p;
            if (fadeIn) fadeIn->setOpacity(p);
            if (fadeOut) fadeOut->setOpacity(1 - p);
            header_->update();
          });
  connect(turn_, &QVariantAnimation::finished, this, [this] {
    turn_->deleteLater();
    turn_ = nullptr;
    finishTurn();
  });
  turn_->start();
}

void HUDDisclosure::finishTurn() {
  if (turn_ != nullptr) {
    turn_->stop();
    delete turn_;
    turn_ = nullptr;
  }
  dropLeaving();
  if (holder_) holder_->setGraphicsEffect(nullptr);
}

void HUDDisclosure::dropLeaving() {
  if (!leaving_) return;
  layout_->removeWidget(leaving_);
  leaving_->hide();
  leaving_->deleteLater();
  leaving_ = nullptr;
}

}  // namespace quendix::design
