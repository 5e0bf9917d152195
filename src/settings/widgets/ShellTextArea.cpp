#include "settings/widgets/ShellTextArea.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "design/HUDPalette.h"
#include "design/Theme.h"
#include "design/widgets/FieldChrome.h"
#include "design/widgets/HUDEnvironment.h"
#include "design/widgets/Painting.h"
#include "foundation/DispatchQueue.h"

namespace quendix::settings {

// Reports focus changes. The text sits 2 px below the top and 5 px in
// from the sides, where the prompt starts too.
class ShellTextArea::Editor final : public QPlainTextEdit {
 public:
  explicit Editor(QWidget* parent) : QPlainTextEdit(parent) {
    setViewportMargins(5, 2, 5, 2);
  }
  std::function<void(bool)> onFocusChange;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusInEvent(event);
    if (onFocusChange) onFocusChange(true);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusOutEvent(event);
    if (onFocusChange) onFocusChange(false);
  }
};

ShellTextArea::ShellTextArea(const QString& label, std::optional<QString> prompt, QWidget* parent)
    : QWidget(parent) {
  auto* stack = new QWidget;
  auto* layout = new QVBoxLayout(stack);
  layout->setContentsMargins(0, 6, 0, 6);
  layout->setSpacing(0);

  editor_ = new Editor(stack);
  editor_->setAccessibleName(label);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setTabChangesFocus(true);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  editor_->viewport()->setAutoFillBackground(false);
  editor_->setAutoFillBackground(false);
  editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  editor_->document()->setDocumentMargin(0);
  editor_->setFont(design::designFont(13, design::Theme::FontWeight::regular));
  editor_->setUndoRedoEnabled(true);
  layout->addWidget(editor_);

  // Over the editor's first line, behind nothing that takes input.
  prompt_ = new QLabel(prompt.value_or(QString()), stack);
  prompt_->setFont(design::designFont(13, design::Theme::FontWeight::regular));
  prompt_->setAttribute(Qt::WA_TransparentForMouseEvents);
  prompt_->setAccessibleName(QString());
  prompt_->setWordWrap(true);
  prompt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  prompt_->setVisible(prompt.has_value());
  prompt_->setEnabled(prompt.has_value());

  chrome_ = new design::HUDFieldChrome(stack, std::nullopt, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(chrome_);
  // The prompt's place: 5 px in from the sides, 8 px from the top, where
  // the first line's text starts.
  auto place = [this, stack] {
    const int inset = 5;
    prompt_->setGeometry(inset, 8, std::max(0, stack->width() - 2 * inset),
                         std::max(0, stack->height() - 16));
    prompt_->raise();
  };
  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    updatePrompt();
    if (!settingText_ && changed_) changed_(editor_->toPlainText());
  });
  editor_->onFocusChange = [this](bool focused) {
    QPointer<ShellTextArea> self(this);
    DispatchQueue::main().async([self, focused] {
      if (self) self->focusChanged(focused);
    });
  };
  struct Resizer : QObject {
    std::function<void()> place;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Resize || e->type() == QEvent::Show) place();
      return false;
    }
  };
  auto* resizer = new Resizer;
  resizer->setParent(stack);
  resizer->place = place;
  stack->installEventFilter(resizer);
  recolour();
  updatePrompt();
}

QPlainTextEdit* ShellTextArea::editor() const { return editor_; }

QString ShellTextArea::text() const { return editor_->toPlainText(); }

void ShellTextArea::setText(const QString& text) {
  if (editor_->toPlainText() == text) return;
  settingText_ = true;
  editor_->setPlainText(text);
  settingText_ = false;
}

void ShellTextArea::setTextChanged(std::function<void(const QString&)> changed) {
  changed_ = std::move(changed);
}

void ShellTextArea::setInvalid(bool invalid) { chrome_->setInvalid(invalid); }

bool ShellTextArea::promptShown() const { return prompt_->isEnabled() && prompt_->isVisible(); }

void ShellTextArea::updatePrompt() {
  if (prompt_->isEnabled()) prompt_->setVisible(editor_->document()->isEmpty());
}

void ShellTextArea::focusChanged(bool focused) {
  focused_ = focused;
  chrome_->setFocused(focused);
}

void ShellTextArea::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) recolour();
}

void ShellTextArea::recolour() {
  const auto& hud = design::hudPaletteOf(this);
  // Qt draws the caret in the text colour, so one colour serves both.
  QPalette editorPalette = editor_->palette();
  const QColor fg = design::toQColor(hud.fg);
  if (editorPalette.color(QPalette::Text) != fg) {
    editorPalette.setColor(QPalette::Text, fg);
    editor_->setPalette(editorPalette);
  }
  QPalette promptPalette = prompt_->palette();
  promptPalette.setColor(QPalette::WindowText, design::toQColor(hud.muted));
  prompt_->setPalette(promptPalette);
}

}  // namespace quendix::settings
