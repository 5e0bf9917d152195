#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "launcher/LauncherModel.h"

namespace quendix::design {
class HUDButton;
class HUDText;
}  // namespace quendix::design

namespace quendix::launcher {

class LauncherHiddenKeys;

// The launcher's page while setup is not finished: what is still missing,
// one row per step with its action button, the first open step
// highlighted, a button to the full setup window, and Escape closing the
// launcher. It follows the model's steps as they change.
//
// Main thread; `model` must outlive the view.
class LauncherSetupView final : public QWidget {
 public:
  explicit LauncherSetupView(LauncherModel& model, QWidget* parent = nullptr);
  ~LauncherSetupView() override;

  // One step's row.
  class StepRow final : public QWidget {
   public:
    StepRow(const LauncherSetupStep& step, bool current, LauncherModel& model,
            QWidget* parent = nullptr);
    bool isCurrent() const { return current_; }
    // The step's button; none once the step is done.
    design::HUDButton* button() const { return button_; }

   protected:
    void paintEvent(QPaintEvent* event) override;

   private:
    bool current_;
    design::HUDButton* button_ = nullptr;
  };

  std::vector<StepRow*> rows() const { return rows_; }
  design::HUDText* countText() const { return count_; }
  design::HUDButton* finishButton() const { return finish_; }

 private:
  void rebuildSteps();

  LauncherModel& model_;
  design::HUDText* count_ = nullptr;
  QWidget* steps_ = nullptr;
  std::vector<StepRow*> rows_;
  design::HUDButton* finish_ = nullptr;
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace quendix::launcher
