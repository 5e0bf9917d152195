#pragma once

#include <cstdint>

#include "platform/updates/Updater.h"

namespace quendix {

class AppUpdater;

// The update driver that shows nothing: it answers the framework the way
// the updater's forced-update policy needs and turns download callbacks
// into the updater's status. All update presentation lives elsewhere.
// Main thread.
class SilentUserDriver final : public UpdateUserDriver {
 public:
  explicit SilentUserDriver(AppUpdater& owner) : owner_(owner) {}

  void showUpdatePermissionRequest(
      std::function<void(bool automaticChecks, bool sendSystemProfile)> reply) override;
  void showUserInitiatedUpdateCheck(std::function<void()> cancel) override;
  void showUpdateFound(const UpdateItem& item, bool userInitiated,
                       std::function<void(UpdateChoice)> reply) override;
  void showUpdateReleaseNotes(const std::string&) override {}
  void showUpdateReleaseNotesFailedToDownload(const UpdateError&) override {}
  void showUpdateNotFound(const UpdateError& error, std::function<void()> acknowledgement) override;
  void showUpdaterError(const UpdateError& error, std::function<void()> acknowledgement) override;
  void showDownloadInitiated(std::function<void()> cancel) override;
  void showDownloadDidReceiveExpectedContentLength(std::uint64_t length) override;
  void showDownloadDidReceiveData(std::uint64_t length) override;
  void showDownloadDidStartExtractingUpdate() override {}
  void showExtractionReceivedProgress(double) override {}
  void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) override;
  void showInstallingUpdate(bool, std::function<void()>) override {}
  void showUpdateInstalledAndRelaunched(bool relaunched,
                                        std::function<void()> acknowledgement) override;
  void dismissUpdateInstallation() override {}

  void reportDownloadProgress(std::uint64_t length);

 private:
  AppUpdater& owner_;
  std::uint64_t expectedLength_ = 0;
  std::uint64_t receivedLength_ = 0;
};

}  // namespace quendix
