#include "shell/SilentUserDriver.h"

#include <algorithm>
#include <utility>

#include "shell/AppUpdater.h"

namespace quendix {

void SilentUserDriver::showUpdatePermissionRequest(
    std::function<void(bool automaticChecks, bool sendSystemProfile)> reply) {
  reply(true, false);
}

void SilentUserDriver::showUserInitiatedUpdateCheck(std::function<void()>) {}

void SilentUserDriver::showUpdateFound(const UpdateItem& item, bool,
                                       std::function<void(UpdateChoice)> reply) {
  reply(item.informationOnly ? UpdateChoice::dismiss : UpdateChoice::install);
}

void SilentUserDriver::showUpdateNotFound(const UpdateError&,
                                          std::function<void()> acknowledgement) {
  owner_.clearRequired();
  acknowledgement();
}

void SilentUserDriver::showUpdaterError(const UpdateError&, std::function<void()> acknowledgement) {
  // The error reaches the updater through the delegate's abort.
  acknowledgement();
}

void SilentUserDriver::showDownloadInitiated(std::function<void()>) {
  expectedLength_ = 0;
  receivedLength_ = 0;
  owner_.status.set(AppUpdateStatus::downloading());
}

void SilentUserDriver::showDownloadDidReceiveExpectedContentLength(std::uint64_t length) {
  expectedLength_ = length;
  receivedLength_ = 0;
}

void SilentUserDriver::showDownloadDidReceiveData(std::uint64_t length) {
  reportDownloadProgress(length);
}

void SilentUserDriver::reportDownloadProgress(std::uint64_t length) {
  receivedLength_ += length;
  if (expectedLength_ == 0) return;
  const double fraction = std::clamp(
      static_cast<double>(receivedLength_) / static_cast<double>(expectedLength_), 0.0, 1.0);
  owner_.status.set(AppUpdateStatus::downloading(fraction));
}

void SilentUserDriver::showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) {
  // The owner's install policy decides when; the framework waits for the
  // reply until then.
  owner_.setPendingInstall([reply = std::move(reply)] { reply(UpdateChoice::install); });
  owner_.tryPendingInstall();
}

void SilentUserDriver::showUpdateInstalledAndRelaunched(bool,
                                                        std::function<void()> acknowledgement) {
  acknowledgement();
}

}  // namespace quendix
