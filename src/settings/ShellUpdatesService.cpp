#include "settings/ShellUpdatesService.h"

#include "logging/Logger.h"

namespace quendix::settings {

ShellUpdatesService::ShellUpdatesService(AppUpdater& updater, ShellUpdateBridge& bridge,
                                         std::function<void()> openChangelog)
    : updater_(updater),
      bridge_(bridge),
      openChangelog_(std::move(openChangelog)),
      status_(paneStatus(bridge.status.value())) {
  subscription_ = bridge_.status.subscribe(
      [this](const ShellUpdateStatus& status) { status_.setIfChanged(paneStatus(status)); });
}

UpdateStatus ShellUpdatesService::paneStatus(const ShellUpdateStatus& status) {
  using From = ShellUpdateStatus::Kind;
  using To = UpdateStatus::Kind;
  To kind = To::unknown;
  switch (status.kind) {
    case From::upToDate: kind = To::upToDate; break;
    case From::downloading: kind = To::downloading; break;
    case From::readyToRestart: kind = To::readyToRestart; break;
    case From::unknown: kind = To::unknown; break;
    case From::checking: kind = To::checking; break;
    case From::installing: kind = To::installing; break;
    case From::failed: kind = To::failed; break;
    case From::unavailable: kind = To::unavailable; break;
  }
  return {kind, status.checkedAt, status.progress, status.mandatory};
}

void ShellUpdatesService::installNow() { updater_.installNow(); }

void ShellUpdatesService::checkNow() {
  updater_.showUpdateWindow();
  if (bridge_.status.value().kind == ShellUpdateStatus::Kind::readyToRestart) {
    if (!updater_.isBusy()) updater_.installNow();
    return;
  }
  updater_.checkNow();
}

void ShellUpdatesService::openChangelog() {
  if (openChangelog_) {
    openChangelog_();
    return;
  }
  Logger::info("Updates: this build has no changelog page");
}

}  // namespace quendix::settings
