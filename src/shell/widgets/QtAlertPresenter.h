#pragma once

#include <QPointer>
#include <vector>

#include "shell/AlertPresenter.h"

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace quendix {

// The shell's alerts as message boxes. An application-modal alert runs its
// own loop (`exec`), a sheet is window-modal on its window (`open`), and the
// question is shown above other windows without blocking anything. Buttons
// keep the order asked for; Return chooses the default button, Escape and
// closing the window the cancel button. Responses are 1000 + the index of
// the chosen button.
//
// `AlertWindow` handles are `QWidget*`. Main thread only.
class QtAlertPresenter final : public AlertPresenter {
 public:
  QtAlertPresenter() = default;
  ~QtAlertPresenter() override;

  static AlertWindow handle(QWidget* window) { return window; }

  void activate() override;
  int runModal(const AlertRequest& request) override;
  bool isWindowVisible(AlertWindow window) const override;
  void beginSheet(const AlertRequest& request, AlertWindow window, Completion done) override;
  void showQuestion(const AlertRequest& request, Completion done) override;
  void raiseQuestion() override;

  // The question on screen, if any (for tests and the quit path).
  QMessageBox* question() const { return question_; }

  // Builds the box; the buttons in request order. Exposed for tests.
  static QMessageBox* makeBox(const AlertRequest& request, QWidget* parent,
                              std::vector<QAbstractButton*>& buttons);
  static int responseOf(const QMessageBox& box, const std::vector<QAbstractButton*>& buttons);

 private:
  QPointer<QMessageBox> question_;
};

}  // namespace quendix
