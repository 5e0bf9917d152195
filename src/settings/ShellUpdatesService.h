#pragma once

#include <functional>
#include <string>

#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "settings/UpdatesPaneModel.h"
#include "shell/ShellUpdateBridge.h"

namespace quendix::settings {

// The Updates pane's service over the program's updater and its bridge:
// the bridge's condensed status mirrored into the pane's words, the
// operations passed to the updater. Main thread only; both outlive it.
class ShellUpdatesService final : public UpdatesService {
 public:
  ShellUpdatesService(AppUpdater& updater, ShellUpdateBridge& bridge,
                      std::function<void()> openChangelog = {});

  Published<UpdateStatus>& status() override { return status_; }
  bool isBusy() const override { return updater_.isBusy(); }
  std::string shortVersion() const override { return updater_.shortVersion(); }
  std::string buildNumber() const override { return updater_.buildNumber(); }
  void installNow() override;
  void checkNow() override;
  void openChangelog() override;

  static UpdateStatus paneStatus(const ShellUpdateStatus& status);

 private:
  AppUpdater& updater_;
  ShellUpdateBridge& bridge_;
  std::function<void()> openChangelog_;
  Published<UpdateStatus> status_;
  Subscription subscription_;
};

}  // namespace quendix::settings
