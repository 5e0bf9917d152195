#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;

namespace quendix::design {
class HUDFieldChrome;
}

namespace quendix::settings {

// The multi-line text field of the forms: plain text in the HUD field frame,
// the prompt in the muted colour while the text is empty (one blank hides
// it), Tab and Shift+Tab moving the focus instead of typing a tab. The frame
// shows the focus one main-queue turn after the editor gains or loses it,
// never inside the focus change. The caller sets the height.
//
// Main thread only.
class ShellTextArea final : public QWidget {
 public:
  ShellTextArea(const QString& label, std::optional<QString> prompt, QWidget* parent = nullptr);

  QString text() const;
  // Replaces the text when it differs (clearing it from outside empties the
  // field); typing does not come back through here.
  void setText(const QString& text);
  // Every change of the text by the user: typing, pasting, undo.
  void setTextChanged(std::function<void(const QString&)> changed);
  void setInvalid(bool invalid);
  bool isFocused() const { return focused_; }
  bool promptShown() const;

  QPlainTextEdit* editor() const;
  QLabel* promptLabel() const { return prompt_; }
  design::HUDFieldChrome* chrome() const { return chrome_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  class Editor;
  void recolour();
  void updatePrompt();
  void focusChanged(bool focused);

  Editor* editor_;
  QLabel* prompt_;
  design::HUDFieldChrome* chrome_;
  std::function<void(const QString&)> changed_;
  bool settingText_ = false;
  bool focused_ = false;
};

}  // namespace quendix::settings
