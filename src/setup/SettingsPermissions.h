#pragma once

#include "settings/RecordingPaneModel.h"
#include "shell/SetupPermissionsModel.h"

namespace quendix::setup {

// The settings' Recording pane observes the same permission model as the
// setup window: one refresh timer for both.
class SettingsPermissionObserving final : public settings::PermissionObserving {
 public:
  explicit SettingsPermissionObserving(SetupPermissionsModel& model) : model_(model) {}
  void startObserving() override { model_.startObserving(); }
  void stopObserving() override { model_.stopObserving(); }

 private:
  SetupPermissionsModel& model_;
};

}  // namespace quendix::setup
