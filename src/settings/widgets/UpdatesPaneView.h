#pragma once

#include <QWidget>

#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "settings/UpdatesPaneModel.h"

namespace quendix::design {
class HUDButton;
class HUDSettingsRow;
class HUDSettingsSection;
}  // namespace quendix::design

namespace quendix::settings {

// The Updates pane: the version, the update status and its buttons, drawn
// from the updates service. Main thread only.
class UpdatesPaneView final : public QWidget {
 public:
  UpdatesPaneView(UpdatesService& updates, Published<bool>& isOnline, Clock& clock,
                  QWidget* parent = nullptr);
  const UpdatesPresentation& presentation() const { return shown_; }
  design::HUDButton* restartButton() const { return restart_; }
  design::HUDButton* checkButton() const { return check_; }

 private:
  void refresh();
  UpdatesService& updates_;
  Published<bool>& isOnline_;
  Clock& clock_;
  UpdatesPresentation shown_;
  design::HUDSettingsSection* section_ = nullptr;
  design::HUDSettingsRow* statusRow_ = nullptr;
  QWidget* statusHolder_ = nullptr;
  design::HUDButton* restart_ = nullptr;
  design::HUDButton* check_ = nullptr;
  Subscription statusObservation_;
  Subscription onlineObservation_;
};

}  // namespace quendix::settings
