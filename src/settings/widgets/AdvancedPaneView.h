#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/Subscription.h"
#include "settings/AdvancedPaneModel.h"

namespace quendix::design {
class HUDButton;
class HUDSettingsRow;
}  // namespace quendix::design

namespace quendix::settings {

// The Advanced pane: the problem report, the logs, the recordings kept on
// disk, setup and the tour, and the environment switch in development
// builds. Main thread only.
class AdvancedPaneView final : public QWidget {
 public:
  // `reportSection` and `environmentSection` (development builds) may be
  // null; the pane takes them over.
  AdvancedPaneView(std::unique_ptr<AdvancedPaneModel> model, QWidget* reportSection,
                   QWidget* environmentSection,
                   std::function<std::vector<Subscription>(std::function<void()>)> observe,
                   QWidget* parent = nullptr);
  AdvancedPaneModel& model() { return *model_; }
  design::HUDSettingsRow* recordingsRow() const { return recordingsRow_; }
  design::HUDButton* revealRecordingsButton() const { return revealRecordings_; }

 private:
  void refresh();
  std::unique_ptr<AdvancedPaneModel> model_;
  design::HUDSettingsRow* recordingsRow_ = nullptr;
  design::HUDButton* revealRecordings_ = nullptr;
  std::vector<Subscription> observations_;
};

}  // namespace quendix::settings
