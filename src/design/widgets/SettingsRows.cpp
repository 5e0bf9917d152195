#include "design/widgets/SettingsRows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

#include "design/Wells.h"
#include "design/widgets/Accessibility.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/InfoButton.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Switch.h"
#include "design/widgets/Wells.h"

namespace quendix::design {
namespace {

int px(double v) {
  return static_cast<int>(std::lround(v));
}

// The row's top line, above the row's content.
class RowSeparator final : public QWidget {
 public:
  explicit RowSeparator(QWidget* row) : QWidget(row) {
    hideFromSpeech(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    row->installEventFilter(this);
    follow();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
      follow();
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(hudPaletteOf(this).hair));
  }

 private:
  void follow() {
    setGeometry(0, 0, parentWidget()->width(), 1);
    raise();
  }
};

// A row's title: 13 px medium in `fg`, wrapping.
class RowTitle final : public HUDText {
 public:
  explicit RowTitle(const QString& text)
      : HUDText(text, designFont(kSettingsRowTitleSize, Theme::FontWeight::medium), 0) {}

 protected:
  QColor defaultTextColor() const override { return toQColor(hudPaletteOf(this).fg); }
};

}  // namespace

void hudSettingsRowFrame(QWidget* row, SettingsRowInsets insets) {
  if (QLayout* layout = row->layout())
    layout->setContentsMargins(px(insets.leading), px(insets.top), px(insets.trailing),
                               px(insets.bottom));
  row->setMinimumHeight(px(kSettingsRowMinHeight));
  QSizePolicy policy = row->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Expanding);
  row->setSizePolicy(policy);
  new RowSeparator(row);
}

// Places the content and the accessory by `arrangeSettingsRow`, the pair
// centred vertically in rows taller than they need.
class HUDSettingsRow::Layout final : public QLayout {
 public:
  Layout(HUDSettingsRow* row, QWidget* content, std::function<int()> idealWidth, QWidget* accessory,
         double indent)
      : QLayout(row), idealWidth_(std::move(idealWidth)), indent_(indent) {
    addWidget(content);
    addWidget(accessory);
  }
  ~Layout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }

  bool stacked() const { return stacked_; }

  void addItem(QLayoutItem* item) override { items_.append(item); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
  }
  int count() const override { return static_cast<int>(items_.size()); }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }

  int heightForWidth(int width) const override {
    const QMargins m = contentsMargins();
    const double inner = width - m.left() - m.right();
    return static_cast<int>(
        std::ceil(settingsRowHeight(arrange(inner).height, {static_cast<double>(m.top()), 0,
                                                            static_cast<double>(m.bottom()), 0})));
  }
  QSize sizeHint() const override {
    const QMargins m = contentsMargins();
    if (items_.size() < 2) return {};
    const QSize a = items_[1]->sizeHint();
    const int width = idealWidth_() + px(kSettingsRowAccessorySpacing) + a.width();
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
  }
  QSize minimumSize() const override {
    const QMargins m = contentsMargins();
    if (items_.size() < 2) return {};
    const int width =
        std::max(items_[0]->minimumSize().width(), px(indent_) + items_[1]->sizeHint().width());
    return {width + m.left() + m.right(), px(kSettingsRowMinHeight)};
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    if (items_.size() < 2) return;
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const SettingsRowArrangement a = arrange(inner.width());
    stacked_ = a.stacked;
    const double top = inner.y() + std::max(0.0, (inner.height() - a.height) / 2);
    auto place = [&](QLayoutItem* item, const Rect& r) {
      item->setGeometry(QRect(inner.x() + px(r.x), px(top + r.y), px(r.width), px(r.height)));
    };
    place(items_[0], a.content);
    place(items_[1], a.accessory);
  }

 private:
  SettingsRowArrangement arrange(double width) const {
    QLayoutItem* content = items_[0];
    const QSize a = items_[1]->sizeHint();
    return arrangeSettingsRow(
        width, idealWidth_(),
        [content](double w) {
          return static_cast<double>(content->hasHeightForWidth()
                                         ? content->heightForWidth(static_cast<int>(w))
                                         : content->sizeHint().height());
        },
        Size{static_cast<double>(a.width()), static_cast<double>(a.height())}, indent_);
  }

  QList<QLayoutItem*> items_;
  std::function<int()> idealWidth_;
  double indent_;
  bool stacked_ = false;
};

HUDSettingsRow::HUDSettingsRow(Texts texts, QWidget* leading, QWidget* accessory, QWidget* parent)
    : QWidget(parent), leading_(leading), accessory_(accessory) {
  auto* content = new QWidget(this);
  auto* contentLayout = new QHBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(px(kSettingsRowLeadingSpacing));
  if (leading_ != nullptr) contentLayout->addWidget(leading_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout();
  column->setSpacing(px(kSettingsRowTextSpacing));
  auto* titleLine = new QHBoxLayout();
  titleLine->setSpacing(px(kSettingsRowInfoSpacing));
  title_ = new RowTitle(texts.title);
  titleLine->addWidget(title_, 0, Qt::AlignVCenter);
  if (texts.info) {
    info_ = new HUDInfoButton(texts.title, *texts.info);
    titleLine->addWidget(info_, 0, Qt::AlignVCenter);
  }
  titleLine->addStretch(1);
  column->addLayout(titleLine);
  if (texts.subtitle) {
    subtitle_ =
        new HUDCaption(*texts.subtitle, texts.subtitleColor, kCaptionSize, kCaptionLineHeight);
    column->addWidget(subtitle_);
  }
  contentLayout->addLayout(column, 1);

  // What the content needs on one line; a subtitle wraps instead of
  // counting towards it.
  auto idealWidth = [this] {
    int width = title_->sizeHint().width();
    if (info_ != nullptr) width += px(kSettingsRowInfoSpacing) + info_->sizeHint().width();
    if (leading_ != nullptr) width += leading_->sizeHint().width() + px(kSettingsRowLeadingSpacing);
    return width;
  };
  layout_ =
      new Layout(this, content, idealWidth, accessory_, settingsStackedIndent(leading_ != nullptr));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  hudSettingsRowFrame(this);
}

bool HUDSettingsRow::isStacked() const {
  return layout_->stacked();
}

HUDSwitchRow::HUDSwitchRow(const QString& title, std::optional<QString> subtitle,
                           std::optional<QString> info, HUDIcon icon, bool isOn,
                           std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent) {
  switch_ = new HUDSwitch(title, isOn, std::move(onToggle));
  row_ =
      new HUDSettingsRow({.title = title, .subtitle = std::move(subtitle), .info = std::move(info)},
                         new HUDWell(icon), switch_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(row_);
  setSizePolicy(row_->sizePolicy());
}

// The rounded card. Its rows stand in a stack drawn 1 px above the card's
// top, where the card's outline cuts the first row's line away.
class HUDSettingsSection::Card final : public QWidget {
 public:
  explicit Card(QWidget* parent) : QWidget(parent) {
    stack_ = new QWidget(this);
    rows_ = new QVBoxLayout(stack_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    edge_ = new Edge(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  void addRow(QWidget* row) {
    rows_->addWidget(row);
    updateGeometry();
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // Rows whose height does not follow their width (a form of fixed
    // parts) leave the layout without an answer: their size hint is it.
    const int rows = rows_->hasHeightForWidth() ? rows_->totalHeightForWidth(width)
                                                : rows_->totalSizeHint().height();
    return std::max(0, rows - 1);
  }
  QSize sizeHint() const override {
    const QSize s = rows_->totalSizeHint();
    return {s.width(), heightForWidth(s.width())};
  }
  QSize minimumSizeHint() const override {
    const QSize s = rows_->totalMinimumSize();
    return {s.width(), std::max(0, s.height() - 1)};
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    stack_->setGeometry(0, -1, width(), height() + 1);
    edge_->setGeometry(rect());
    edge_->raise();
    setMask(roundedRectPath(QRectF(rect()), kSettingsSectionRadius).toFillPolygon().toPolygon());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(hudPaletteOf(this).panel2));
    painter.drawPath(roundedRectPath(QRectF(rect()), kSettingsSectionRadius));
  }

 private:
  class Edge final : public QWidget {
   public:
    explicit Edge(QWidget* card) : QWidget(card) {
      setAttribute(Qt::WA_TransparentForMouseEvents);
      setFocusPolicy(Qt::NoFocus);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      strokeInside(painter, QRectF(rect()), kSettingsSectionRadius, 1,
                   toQColor(hudPaletteOf(this).border));
    }
  };

  QWidget* stack_;
  QVBoxLayout* rows_;
  Edge* edge_;
};

HUDSettingsSection::HUDSettingsSection(std::optional<QString> title, std::optional<QString> footer,
                                       QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(px(kSettingsSectionSpacing));
  const int inset = px(kSettingsSectionTextInset);
  if (title) {
    heading_ = new HUDSectionLabel(*title);
    heading_->setContentsMargins(inset, 0, inset, 0);
    layout->addWidget(heading_);
  }
  card_ = new Card(this);
  layout->addWidget(card_);
  if (footer) {
    footer_ = new HUDCaption(*footer);
    footer_->setContentsMargins(inset, 0, inset, 0);
    layout->addWidget(footer_);
  }
}

QWidget* HUDSettingsSection::card() const {
  return card_;
}

void HUDSettingsSection::addRow(QWidget* row) {
  card_->addRow(row);
}

}  // namespace quendix::design
