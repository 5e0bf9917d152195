#include "design/widgets/HUDBanner.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

#include "design/FieldChrome.h"
#include "design/widgets/Glyphs.h"
#include "design/widgets/HUDButton.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/NoteBox.h"
#include "design/widgets/Painting.h"

namespace quendix::design {
namespace {

constexpr int kPadding = 12;
constexpr double kBoxRadius = 10;
constexpr int kGap = 10;
constexpr double kIconSize = 18;
constexpr double kMessageLineSpacing = 2.6;
// The dismiss button stands out of the padding into the box's corner, 8 px
// from its top and trailing edges.
constexpr int kDismissShift = 4;
constexpr double kDismissSize = 24;

// Wrapping plain text with extra space between its lines, which QLabel
// cannot give.
class SpacedText final : public QWidget {
 public:
  SpacedText(const QString& text, const QFont& font, double lineSpacing, QWidget* parent)
      : QWidget(parent), text_(text) {
    setFont(font);
    document_.setDocumentMargin(0);
    document_.setDefaultFont(font);
    document_.setPlainText(text);
    for (QTextBlock b = document_.begin(); b.isValid(); b = b.next()) {
      QTextCursor cursor(b);
      QTextBlockFormat format = b.blockFormat();
      format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
      cursor.setBlockFormat(format);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
  }
  void setColor(QColor color) {
    color_ = color;
    update();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    document_.setTextWidth(width);
    return static_cast<int>(std::ceil(document_.size().height()));
  }
  QSize sizeHint() const override {
    document_.setTextWidth(-1);
    const int w = static_cast<int>(std::ceil(document_.idealWidth()));
    return {w, heightForWidth(w)};
  }
  QSize minimumSizeHint() const override { return {0, heightForWidth(1)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    document_.setTextWidth(width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color_);
    document_.documentLayout()->draw(&painter, context);
  }

 private:
  QString text_;
  mutable QTextDocument document_;
  QColor color_;
};

// The tone and the icon do not depend on the palette; the icon's colour
// follows the palette in applyColors.
HUDBannerStyle styleOf(BannerKind kind) {
  return hudBannerStyle(kind, HUDPalette::light());
}

}  // namespace

HUDBannerFrame::HUDBannerFrame(HUDNoteTone tone, HUDIcon icon, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  box_ = new HUDNoteBox(tone, kBoxRadius, QMargins(kPadding, kPadding, kPadding, kPadding), this);
  outer->addWidget(box_);

  column_ = new QVBoxLayout();
  column_->setSpacing(kGap);
  box_->contentLayout()->addLayout(column_);

  row_ = new QHBoxLayout();
  row_->setSpacing(kGap);
  column_->addLayout(row_);

  auto* iconColumn = new QVBoxLayout();
  iconColumn->setContentsMargins(0, 1, 0, 0);
  icon_ = new HUDGlyph(icon, kIconSize, 2, box_);
  iconColumn->addWidget(icon_);
  iconColumn->addStretch();
  row_->addLayout(iconColumn);

  texts_ = new QVBoxLayout();
  texts_->setSpacing(2);
  texts_->addStretch();
  row_->addLayout(texts_, 1);
}

void HUDBannerFrame::addText(QWidget* text) {
  // Before the stretch that keeps the texts at the top.
  texts_->insertWidget(texts_->count() - 1, text);
}

void HUDBannerFrame::finish() {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  finished_ = true;
  applyColors();
}

void HUDBannerFrame::showEvent(QShowEvent* event) {
  // Made before it was placed under a palette: take that palette's colours.
  applyColors();
  QWidget::showEvent(event);
}

void HUDBannerFrame::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange && finished_) applyColors();
  QWidget::changeEvent(event);
}

// ---------------------------------------------------------------------------

HUDBanner::HUDBanner(Content content, QWidget* parent)
    : HUDBannerFrame(styleOf(content.kind).tone, styleOf(content.kind).icon, parent),
      content_(std::move(content)) {
  title_ = new QLabel(content_.title, box());
  title_->setFont(HUDFont::bodySemibold());
  title_->setWordWrap(true);
  title_->setTextFormat(Qt::PlainText);
  title_->setAccessibleName(
      QString::fromStdString(bannerSpokenTitle(content_.kind, content_.title.toStdString())));
  addText(title_);
  if (content_.message) {
    message_ = new SpacedText(*content_.message, HUDFont::caption(), kMessageLineSpacing, box());
    addText(message_);
  }

  if (content_.onDismiss) {
    dismiss_ = new HUDIconButton(
        HUDIcon::close, QStringLiteral("Dismiss"),
        {.size = kDismissSize, .radius = 6, .glyph = 14, .lineWidth = 1.9},
        [this] { content_.onDismiss(); }, box());
    // The row keeps a place 4 px shorter and narrower than the button; the
    // button sits over it, shifted 4 px up and 4 px toward the trailing edge.
    const int place = static_cast<int>(kDismissSize) - kDismissShift;
    dismissPlace_ = new QSpacerItem(place, place, QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* corner = new QVBoxLayout();
    corner->setContentsMargins(0, 0, 0, 0);
    corner->addSpacerItem(dismissPlace_);
    corner->addStretch();
    row()->addLayout(corner);
    box()->installEventFilter(this);
  }

  if (content_.actionTitle && content_.action) {
    action_ = new HUDButton(
        *content_.actionTitle, hudButtonStyle(HUDButtonStyle::Kind::outline),
        [this] { content_.action(); }, box());
    auto* actionRow = new QHBoxLayout();
    actionRow->setContentsMargins(0, 0, 0, 0);
    // Lined up with the title: the icon's width and the gap after it.
    actionRow->addSpacing(static_cast<int>(kIconSize) + kGap);
    actionRow->addWidget(action_);
    actionRow->addStretch();
    column()->addLayout(actionRow);
  }
  finish();
}

void HUDBanner::applyColors() {
  const HUDPalette& hud = hudPaletteOf(this);
  const HUDBannerStyle style = hudBannerStyle(content_.kind, hud);
  box()->setTone(style.tone);
  iconGlyph()->setColor(toQColor(style.iconColor));
  QPalette titleColors = title_->palette();
  titleColors.setColor(QPalette::WindowText, toQColor(hud.fg));
  title_->setPalette(titleColors);
  if (message_ != nullptr) static_cast<SpacedText*>(message_)->setColor(toQColor(hud.fg2));
}

bool HUDBanner::eventFilter(QObject* watched, QEvent* event) {
  // The box's layout has placed the corner by the time its resize arrives here.
  if (watched == box() && event->type() == QEvent::Resize) placeDismiss();
  return QWidget::eventFilter(watched, event);
}

void HUDBanner::placeDismiss() {
  if (dismiss_ == nullptr) return;
  const QRect place = dismissPlace_->geometry();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int side = static_cast<int>(kDismissSize);
  const int x = rtl ? place.left() - kDismissShift : place.right() + 1 + kDismissShift - side;
  dismiss_->setGeometry(x, place.top() - kDismissShift, side, side);
}

}  // namespace quendix::design
