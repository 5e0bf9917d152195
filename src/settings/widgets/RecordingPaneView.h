#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/Subscription.h"
#include "settings/RecordingPaneModel.h"

namespace quendix::design {
class HUDSegmentedControl;
class HUDSelect;
class HUDSwitch;
}  // namespace quendix::design

namespace quendix::settings {

// The Recording pane: the countdown, the recording switches, the camera
// bubble's size and the permission rows. Main thread only.
class RecordingPaneView final : public QWidget {
 public:
  // `permissionRows` makes the permission rows of the setup window (none:
  // the section stays empty).
  RecordingPaneView(std::unique_ptr<RecordingPaneModel> model,
                    std::function<std::vector<QWidget*>()> permissionRows,
                    QWidget* parent = nullptr);
  RecordingPaneModel& model() { return *model_; }
  design::HUDSelect* countdownSelect() const { return countdown_; }
  design::HUDSegmentedControl* bubbleControl() const { return bubble_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  std::unique_ptr<RecordingPaneModel> model_;
  design::HUDSelect* countdown_ = nullptr;
  design::HUDSwitch* hideIcons_ = nullptr;
  design::HUDSwitch* hideMenuBar_ = nullptr;
  design::HUDSwitch* showBar_ = nullptr;
  design::HUDSegmentedControl* bubble_ = nullptr;
  Subscription observation_;
};

}  // namespace quendix::settings
