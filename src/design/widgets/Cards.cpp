#include "design/widgets/Cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidgetItem>

#include "design/widgets/Accessibility.h"
#include "design/widgets/Buttons.h"
#include "design/widgets/Painting.h"
#include "design/widgets/TokenLabel.h"

namespace quendix::design {
namespace {

constexpr int kDismissShift = 6;

QLabel* textLabel(const QString& text, const QFont& font, Theme::ColorToken color,
                  QWidget* parent) {
  auto* label = new TokenLabel(text, color, parent);
  label->setFont(font);
  return label;
}

DSSymbol bannerSymbol(BannerKind kind) {
  switch (kind) {
    case BannerKind::info:
      return DSSymbol::infoCircle;
    case BannerKind::success:
      return DSSymbol::checkmarkCircle;
    case BannerKind::warning:
      return DSSymbol::exclamationTriangle;
    case BannerKind::error:
      return DSSymbol::xmarkOctagon;
  }
  return DSSymbol::infoCircle;
}

// A symbol at a fixed size, hidden from assistive technology (the control
// around it carries the label).
class SymbolView final : public QWidget {
 public:
  SymbolView(DSSymbol symbol, double size, Theme::ColorToken color, double topInset,
             QWidget* parent)
      : QWidget(parent), symbol_(symbol), size_(size), color_(color), topInset_(topInset) {
    hideFromSpeech(this);
    setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size + topInset)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintSymbol(painter, symbol_, QRectF(0, topInset_, size_, size_), tokenColor(color_, this));
  }

 private:
  DSSymbol symbol_;
  double size_;
  Theme::ColorToken color_;
  double topInset_;
};

}  // namespace

DSCard::DSCard(double padding, QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  const int p = static_cast<int>(padding);
  layout_->setContentsMargins(p, p, p, p);
  layout_->setSpacing(static_cast<int>(Theme::spacing::s16));
  layout_->setAlignment(Qt::AlignTop);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void DSCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tokenColor(Theme::ColorToken::card, this));
  painter.drawPath(roundedRectPath(QRectF(rect()), Theme::radius::r12));
  strokeInside(painter, QRectF(rect()), Theme::radius::r12, 1,
               tokenColor(Theme::ColorToken::border, this));
}

DSCardHeader::DSCardHeader(const QString& title, std::optional<QString> description,
                           QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(static_cast<int>(Theme::spacing::s6));
  title_ =
      textLabel(title, designFont(Theme::TextStyle::heading), Theme::ColorToken::foreground, this);
  layout->addWidget(title_);
  if (description) {
    description_ = textLabel(*description, designFont(Theme::TextStyle::body),
                             Theme::ColorToken::mutedForeground, this);
    layout->addWidget(description_);
  }
}

DSBanner::DSBanner(Content content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
  const bool compact = content_.compact;
  const Theme::ColorToken accent = bannerAccent(content_.kind);
  auto* row = new QHBoxLayout(this);
  const int inset = static_cast<int>(compact ? Theme::spacing::s10 : Theme::spacing::s12);
  row->setContentsMargins(inset, inset, inset, inset);
  row->setSpacing(static_cast<int>(compact ? Theme::spacing::s8 : Theme::spacing::s12));
  row->setAlignment(Qt::AlignTop);

  row->addWidget(new SymbolView(bannerSymbol(content_.kind), compact ? 13 : 15, accent, 1, this), 0,
                 Qt::AlignTop);

  auto* column = new QVBoxLayout();
  column->setSpacing(compact ? 2 : static_cast<int>(Theme::spacing::s4));
  title_ = textLabel(content_.title, designFont(Theme::TextStyle::smallMedium), accent, this);
  title_->setAccessibleName(
      QString::fromStdString(bannerSpokenTitle(content_.kind, content_.title.toStdString())));
  column->addWidget(title_);
  if (content_.message) {
    column->addWidget(textLabel(
        *content_.message,
        designFont(compact ? Theme::TextStyle::caption : Theme::TextStyle::small),
        compact ? Theme::ColorToken::mutedForeground : Theme::ColorToken::foreground, this));
  }
  if (content_.actionTitle && content_.action) {
    if (compact) {
      auto* link = new LinkButton(
          *content_.actionTitle, [this] { content_.action(); }, this);
      column->addSpacing(2);
      column->addWidget(link, 0, Qt::AlignLeft);
      action_ = link;
    } else {
      auto* button = new DSButton(
          *content_.actionTitle,
          {.variant = ButtonVariant::outline, .size = Theme::ControlSize::sm},
          [this] { content_.action(); }, this);
      column->addSpacing(static_cast<int>(Theme::spacing::s6));
      column->addWidget(button, 0, Qt::AlignLeft);
      action_ = button;
    }
  }
  row->addLayout(column, 1);
  if (content_.onDismiss) {
    dismiss_ = DSButton::iconButton(
        HUDIcon::close, QStringLiteral("Dismiss"), ButtonVariant::ghost, Theme::ControlSize::sm,
        [this] { content_.onDismiss(); }, this);
    // The row keeps a place 6 px shorter and narrower than the button; the
    // button sits over it shifted 6 px up and 6 px toward the trailing edge,
    // into the banner's corner over its own inset.
    const QSize size = dismiss_->sizeHint();
    dismissPlace_ = new QSpacerItem(size.width() - kDismissShift, size.height() - kDismissShift,
                                    QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* corner = new QVBoxLayout();
    corner->setContentsMargins(0, 0, 0, 0);
    corner->addSpacerItem(dismissPlace_);
    corner->addStretch();
    row->addLayout(corner);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void DSBanner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (dismiss_ == nullptr) return;
  layout()->activate();
  const QRect place = dismissPlace_->geometry();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QSize size = dismiss_->sizeHint();
  const int x =
      rtl ? place.left() - kDismissShift : place.right() + 1 + kDismissShift - size.width();
  dismiss_->setGeometry(x, place.top() - kDismissShift, size.width(), size.height());
}

void DSBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tokenColor(bannerFill(content_.kind), this));
  painter.drawPath(roundedRectPath(QRectF(rect()), Theme::radius::r8));
  QColor border = tokenColor(bannerAccent(content_.kind), this);
  border.setAlphaF(0.25);
  strokeInside(painter, QRectF(rect()), Theme::radius::r8, 1, border);
}

DSAccessoryRowLayout::DSAccessoryRowLayout(QWidget* content, QWidget* accessory, double spacing,
                                           double stackedIndent, QWidget* parent)
    : QLayout(parent), spacing_(spacing), stackedIndent_(stackedIndent) {
  addWidget(content);
  addWidget(accessory);
}

DSAccessoryRowLayout::~DSAccessoryRowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void DSAccessoryRowLayout::addItem(QLayoutItem* item) {
  items_.append(item);
}
QLayoutItem* DSAccessoryRowLayout::itemAt(int index) const {
  return items_.value(index);
}
QLayoutItem* DSAccessoryRowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}
int DSAccessoryRowLayout::count() const {
  return static_cast<int>(items_.size());
}

QSize DSAccessoryRowLayout::sizeHint() const {
  if (items_.size() < 2) return {};
  const QSize c = items_[0]->sizeHint(), a = items_[1]->sizeHint();
  return {c.width() + static_cast<int>(spacing_) + a.width(), std::max(c.height(), a.height())};
}

QSize DSAccessoryRowLayout::minimumSize() const {
  if (items_.size() < 2) return {};
  const QSize c = items_[0]->minimumSize(), a = items_[1]->sizeHint();
  return {std::max(c.width(), static_cast<int>(stackedIndent_) + a.width()),
          c.height() + static_cast<int>(Theme::spacing::s8) + a.height()};
}

int DSAccessoryRowLayout::heightForWidth(int width) const {
  return const_cast<DSAccessoryRowLayout*>(this)->arrange(QRect(0, 0, width, 0), false);
}

void DSAccessoryRowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int DSAccessoryRowLayout::arrange(const QRect& r, bool apply) {
  if (items_.size() < 2) return 0;
  QLayoutItem* content = items_[0];
  QLayoutItem* accessory = items_[1];
  const QSize a = accessory->sizeHint();  // never compressed
  const int gap = static_cast<int>(spacing_);
  const bool sideBySide = content->minimumSize().width() + gap + a.width() <= r.width();
  auto contentHeight = [&](int w) {
    return content->hasHeightForWidth() ? content->heightForWidth(w) : content->sizeHint().height();
  };
  if (sideBySide) {
    const int cw = r.width() - gap - a.width();
    const int h = std::max(contentHeight(cw), a.height());
    if (apply) {
      stacked_ = false;
      content->setGeometry(
          QRect(r.x(), r.y() + (h - contentHeight(cw)) / 2, cw, contentHeight(cw)));
      accessory->setGeometry(
          QRect(r.x() + cw + gap, r.y() + (h - a.height()) / 2, a.width(), a.height()));
    }
    return h;
  }
  const int ch = contentHeight(r.width());
  const int below = ch + static_cast<int>(Theme::spacing::s8);
  if (apply) {
    stacked_ = true;
    content->setGeometry(QRect(r.x(), r.y(), r.width(), ch));
    accessory->setGeometry(
        QRect(r.x() + static_cast<int>(stackedIndent_), r.y() + below, a.width(), a.height()));
  }
  return below + a.height();
}

}  // namespace quendix::design
