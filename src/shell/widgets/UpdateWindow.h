#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "foundation/Subscription.h"
#include "platform/appearance/AppearanceSource.h"

class QProgressBar;

namespace quendix {

class AppUpdater;
class UserDefaults;

namespace design {
class DSButton;
class DSCardHeader;
class DSSpinner;
class DSStandardWindow;
}  // namespace design

// The update window's content: a card with the title and message of the
// updater's state, its progress, "Try again" while failed and "Close". It
// follows the updater, redrawn on every change of the status or the
// required mark.
class UpdateStatusView final : public QWidget {
 public:
  UpdateStatusView(AppUpdater& updater, std::function<void()> close, QWidget* parent = nullptr);

  design::DSCardHeader* header() const { return header_; }
  QProgressBar* progressBar() const { return bar_; }
  design::DSSpinner* spinner() const { return spinner_; }
  design::DSButton* tryAgainButton() const { return tryAgain_; }
  design::DSButton* closeButton() const { return close_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  AppUpdater& updater_;
  design::DSCardHeader* header_ = nullptr;
  QProgressBar* bar_ = nullptr;
  design::DSSpinner* spinner_ = nullptr;
  design::DSButton* tryAgain_ = nullptr;
  design::DSButton* close_ = nullptr;
  Subscription statusSubscription_;
  Subscription requiredSubscription_;
};

// The one update window of the program: made on the first `show`, kept when
// closed, and brought forward with its frame on every later `show`. Main
// thread only; needs a QApplication.
//
// The updater's port: `ports.showUpdateWindow = [&] { window.show(); }`.
class UpdateWindow {
 public:
  // Colours follow `appearance`; frames are remembered in the program's
  // settings `defaults`.
  UpdateWindow(AppUpdater& updater, std::shared_ptr<AppearanceSource> appearance,
               UserDefaults* defaults);
  ~UpdateWindow();
  UpdateWindow(const UpdateWindow&) = delete;
  UpdateWindow& operator=(const UpdateWindow&) = delete;

  void show();
  // Null until the first `show`.
  design::DSStandardWindow* window() const { return window_.get(); }
  QWidget* widget() const;
  UpdateStatusView* view() const { return view_; }

 private:
  AppUpdater& updater_;
  UserDefaults* defaults_;
  std::shared_ptr<AppearanceSource> appearance_;
  std::shared_ptr<design::DSStandardWindow> window_;
  UpdateStatusView* view_ = nullptr;
};

}  // namespace quendix
