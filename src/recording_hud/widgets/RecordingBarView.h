#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/Subscription.h"
#include "recording_hud/RecordingBarController.h"
#include "recording_hud/RecordingBarPresentation.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quendix::design {
class PanelEnvironment;
class HUDIconButton;
class HUDButton;
class HUDLevelBars;
}  // namespace quendix::design

namespace quendix::hud {

// The recording bar's content: one row per problem, the time-limit notice
// and the control strip, drawn from `presentBar`. Rows and the strip's
// shape are rebuilt when they change; the clock and the button states are
// updated in place, so hover and focus survive the clock's ticks.
//
// Main thread only; `model` outlives the view.
class RecordingBarView final : public QWidget {
 public:
  using Bindings = std::function<std::vector<ShortcutBinding>()>;
  RecordingBarView(RecordingBarModel& model, Bindings bindings, QWidget* parent = nullptr);
  ~RecordingBarView() override;

  const BarPresentation& presentation() const { return shown_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Strip;
  void refresh();
  void rebuild();
  void update(const BarPresentation& p);
  static bool sameShape(const BarPresentation& a, const BarPresentation& b);

  RecordingBarModel& model_;
  Bindings bindings_;
  BarPresentation shown_;
  bool built_ = false;
  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;
  std::unique_ptr<Strip> strip_;
  std::vector<Subscription> subscriptions_;
};

// The confirmation popover: title, body, Keep recording (Return) and the
// destructive choice; Escape keeps recording.
class RecordingBarConfirmView final : public QWidget {
 public:
  explicit RecordingBarConfirmView(RecordingBarModel& model, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  RecordingBarModel& model_;
  QLabel* title_ = nullptr;
  QLabel* body_ = nullptr;
  design::HUDButton* keep_ = nullptr;
  design::HUDButton* restart_ = nullptr;
  design::HUDButton* remove_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

// The windows the controller builds its panels from, each hosting its view.
// The bar's window reports its moves and its loss of the keyboard (the
// controller's `windowDidMove` and `windowDidResignKey`).
RecordingBarController::WindowFactory recordingBarWindows(RecordingBarView::Bindings bindings,
                                                          design::PanelEnvironment& panels,
                                                          std::function<void()> didMove,
                                                          std::function<void()> didResignKey);
RecordingBarController::WindowFactory confirmationWindows(design::PanelEnvironment& panels);
// Whether a window made by these factories has the keyboard.
bool isKeyWindow(const design::PanelWindow& window);

}  // namespace quendix::hud
