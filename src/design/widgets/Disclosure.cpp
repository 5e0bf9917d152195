#include "design/widgets/Disclosure.h"

#include <QEvent>
#include <QFontMetricsF>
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
  if (expanded_ && !holder_ && makeContent_) {
    if (QWidget* content = makeContent_()) {
      holder_ = new QWidget(this);
      auto* inset = new QVBoxLayout(holder_);
      inset->setContentsMargins(static_cast<int>(kDisclosureContentInset), 0, 0, 0);
      inset->addWidget(content);
      content_ = content;
      layout_->addWidget(holder_);
      holder_->show();
    }
  } else if (!expanded_ && holder_) {
    layout_->removeWidget(holder_);
    holder_->hide();
    holder_->deleteLater();
    holder_ = nullptr;
    content_ = nullptr;
  }
  const double target = disclosureChevronAngle(expanded_, layoutDirection() == Qt::RightToLeft);
  if (turn_ != nullptr) {
    turn_->stop();
    delete turn_;
    turn_ = nullptr;
  }
  if (!animated) {
    angle_ = target;
    header_->update();
    return;
  }
  turn_ = new QVariantAnimation(this);
  turn_->setDuration(static_cast<int>(std::lround(kDisclosureTurnSeconds * 1000)));
  turn_->setEasingCurve(easeOutCurve());
  turn_->setStartValue(angle_);
  turn_->setEndValue(target);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    angle_ = v.toDouble();
    header_->update();
  });
  turn_->start();
}

}  // namespace quendix::design
