#include "recording_hud/widgets/NotesPanelView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/IconButtons.h"
#include "design/widgets/Painting.h"
#include "design/widgets/Wells.h"
#include "design/panels/widgets/QtPanelWindow.h"
#include "recording_hud/NotesWindowManager.h"
#include "recording_hud/RecordingUIComponents.h"

namespace quendix::hud {

namespace {

using design::toQColor;

QFont notesFont(double size) {
  QFont font = design::designFont(size, design::Theme::FontWeight::regular);
  return font;
}

class NotesWindowForwarder final : public QObject {
 public:
  NotesWindowForwarder(std::shared_ptr<std::weak_ptr<NotesWindowManager>> manager, QObject* parent)
      : QObject(parent), manager_(std::move(manager)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isVisible()) {
        // The window takes the new geometry first, then it is stored.
        watched->event(event);
        if (auto manager = manager_->lock()) manager->windowDidMoveOrResize();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::shared_ptr<std::weak_ptr<NotesWindowManager>> manager_;
};

}  // namespace

NotesEditor::NotesEditor(QWidget* parent) : QPlainTextEdit(parent) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setUndoRedoEnabled(true);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet("QPlainTextEdit { background: transparent; }");
  // 9 pt of inset plus the 5 pt of line padding: text starts 14 pt in.
  document()->setDocumentMargin(0);
  setViewportMargins(14, 0, 14, 0);
  setAccessibleName(NotesPanelTexts::title);
  // The placeholder goes as the first character comes, and back with the
  // last one.
  connect(this, &QPlainTextEdit::textChanged, viewport(), [this] { viewport()->update(); });
}

void NotesEditor::setPlaceholder(const QString& text, const QColor& color) {
  placeholder_ = text;
  placeholderColor_ = color;
  viewport()->update();
}

void NotesEditor::applyStyle(double fontSize, const QColor& textColor) {
  fontSize_ = fontSize;
  const QFont font = notesFont(fontSize);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::Text, textColor);
  pal.setColor(QPalette::WindowText, textColor);
  setPalette(pal);

  QTextBlockFormat block;
  block.setLineHeight(notesLineHeight(fontSize), QTextBlockFormat::FixedHeight);
  QTextCharFormat chars;
  chars.setFont(font);
  chars.setForeground(textColor);

  // Switching undo off would clear its history, so the restyle stays one
  // step on it.
  QTextCursor all(document());
  all.beginEditBlock();
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(block);
  all.setCharFormat(chars);
  all.endEditBlock();
  QTextCursor typing = textCursor();
  typing.setBlockFormat(block);
  typing.setCharFormat(chars);
  setCurrentCharFormat(chars);
  viewport()->update();
}

void NotesEditor::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  // Styled text comes in as plain text in the panel's own style; new lines
  // take the fixed height of the line they split.
  textCursor().insertText(source->text(), currentCharFormat());
}

void NotesEditor::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  if (!document()->isEmpty() || placeholder_.isEmpty()) return;
  QPainter p(viewport());
  p.setFont(font());
  p.setPen(placeholderColor_);
  const QFontMetricsF metrics(font());
  const double lineHeight = fontSize_ > 0 ? notesLineHeight(fontSize_) : metrics.height();
  // The first line's baseline as the editor sets it at the fixed height.
  const double baseline = lineHeight - metrics.descent() - (lineHeight - metrics.height()) / 2;
  double x = 0;
  if (layoutDirection() == Qt::RightToLeft) {
    x = std::max(0.0, viewport()->width() - metrics.horizontalAdvance(placeholder_));
  }
  p.drawText(QPointF(x, baseline), placeholder_);
}

NotesGrip::NotesGrip(QWidget* parent) : QSizeGrip(parent) {
  setFixedSize(20, 20);
  setAccessibleName(QString());
}

void NotesGrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(0.5);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (rtl) {
    p.translate(width(), 0);
    p.scale(-1, 1);
  }
  const QRectF r(width() - 4 - 12, height() - 4 - 12, 12, 12);
  QPainterPath path;
  path.moveTo(r.right(), r.top());
  path.lineTo(r.right(), r.bottom() - 4);
  path.quadTo(r.right(), r.bottom(), r.right() - 4, r.bottom());
  path.lineTo(r.left(), r.bottom());
  QPen pen(toQColor(design::hudPaletteOf(this).muted), 2);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

NotesPanelView::NotesPanelView(NotesPanelModel& model, Bindings bindings, QWidget* parent)
    : QWidget(parent), model_(model) {
  setMinimumSize(240, 200);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* header = new QWidget(this);
  header->setFixedHeight(44);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 0, 6, 0);
  row->setSpacing(2);
  auto* title = new QLabel(NotesPanelTexts::title, header);
  QFont titleFont = design::designFont(13, design::Theme::FontWeight::semibold);
  title->setFont(titleFont);
  title->setAccessibleName(NotesPanelTexts::title);
  row->addWidget(title, 1);
  smaller_ = new design::HUDTextIconButton(
      QString::fromUtf8(NotesPanelTexts::smaller), QString::fromUtf8(NotesPanelTexts::smallerLabel),
      28, 12, [this] { model_.adjustFontSize(-1); }, header);
  larger_ = new design::HUDTextIconButton(
      NotesPanelTexts::larger, QString::fromUtf8(NotesPanelTexts::largerLabel), 28, 14,
      [this] { model_.adjustFontSize(1); }, header);
  const auto tooltip = shortcutTooltip(NotesPanelTexts::close, bindings ? bindings() : std::vector<ShortcutBinding>{},
                                       ShortcutAction::toggleSpeakerNotes);
  design::HUDIconButton::Options closeOptions{28, 7, 14, 2};
  closeOptions.spokenLabel = QString(NotesPanelTexts::close);
  close_ = new design::HUDIconButton(design::HUDIcon::close, QString::fromStdString(tooltip), closeOptions,
                                     [this] { model_.onClose(); }, header);
  row->addWidget(smaller_);
  row->addWidget(larger_);
  row->addWidget(close_);
  stack->addWidget(header);
  auto* divider = new design::HUDHDivider(this);
  stack->addWidget(divider);

  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 12, 0, 16);
  column->setSpacing(12);
  auto* caption = new design::HUDCaption(QString::fromUtf8(NotesPanelTexts::caption), std::nullopt,
                                         12, 16, body);
  caption->setContentsMargins(14, 0, 14, 0);
  column->addWidget(caption);
  editor_ = new NotesEditor(body);
  column->addWidget(editor_, 1);
  stack->addWidget(body, 1);

  grip_ = new NotesGrip(this);

  auto shortcut = [this](const QKeySequence& keys, std::function<void()> action) {
    auto* s = new QShortcut(keys, this);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, [action] { action(); });
  };
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] {
    if (model_.canShrink()) model_.adjustFontSize(-1);
  });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] {
    if (model_.canGrow()) model_.adjustFontSize(1);
  });
  shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] {
    if (model_.canGrow()) model_.adjustFontSize(1);
  });
  shortcut(QKeySequence(Qt::Key_Escape), [this] { model_.onClose(); });

  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    const std::string text = editor_->toPlainText().toStdString();
    if (text == model_.text.value()) return;
    model_.text.set(text);
    model_.onTextChange(text);
  });
  subscriptions_.push_back(model_.text.subscribeToChanges([this](const auto&) { sync(); }));
  subscriptions_.push_back(model_.fontSize.subscribeToChanges([this](const auto&) { sync(); }));
  sync();
}

void NotesPanelView::sync() {
  const auto& hud = design::hudPaletteOf(this);
  const QString text = QString::fromStdString(model_.text.value());
  // Equal text is left alone, so the cursor and selection stay.
  const bool replaced = editor_->toPlainText() != text;
  if (replaced) editor_->setPlainText(text);
  const QColor fg = toQColor(hud.fg);
  // A replaced text comes without the style; an equal one keeps it.
  if (replaced || editor_->fontSize() != model_.fontSize.value() ||
      editor_->palette().color(QPalette::Text) != fg) {
    editor_->applyStyle(model_.fontSize.value(), fg);
  }
  editor_->setPlaceholder(NotesPanelTexts::placeholder, toQColor(hud.muted));
  smaller_->setEnabled(model_.canShrink());
  larger_->setEnabled(model_.canGrow());
}

void NotesPanelView::placeGrip() {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  grip_->move(rtl ? 0 : width() - grip_->width(), height() - grip_->height());
  grip_->raise();
}

void NotesPanelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeGrip();
}

void NotesPanelView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange) {
    // A new palette restyles the text in its colours.
    editor_->applyStyle(model_.fontSize.value(), toQColor(design::hudPaletteOf(this).fg));
    editor_->setPlaceholder(NotesPanelTexts::placeholder, toQColor(design::hudPaletteOf(this).muted));
  } else if (event->type() == QEvent::LayoutDirectionChange) {
    placeGrip();
  }
}

design::DSHUDPanel::WindowFactory notesWindows(
    std::shared_ptr<std::weak_ptr<NotesWindowManager>> manager, NotesPanelView::Bindings bindings,
    design::PanelEnvironment& panels) {
  return [manager, bindings, &panels](const design::DSHUDPanel::WindowSettings& settings)
             -> std::shared_ptr<design::PanelWindow> {
    auto owner = manager->lock();
    if (!owner) return nullptr;
    NotesPanelModel& model = owner->model();
    const auto options = design::DSHUDPanel::optionsFor(settings);
    auto panel = design::makeHUDPanel(
        options, [&model, bindings] { return new NotesPanelView(model, bindings); }, panels);
    auto window = panel->sharedWindow();
    if (auto* widget = design::qtWindow(*panel).widget()) {
      widget->setMinimumSize(240, 200);
      widget->setWindowTitle(NotesPanelTexts::title);
      widget->setAccessibleName(NotesPanelTexts::title);
      widget->installEventFilter(new NotesWindowForwarder(manager, widget));
    }
    return window;
  };
}

}  // namespace quendix::hud
