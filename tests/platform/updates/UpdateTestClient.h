#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/updates/Updater.h"

namespace quendix::test {

// A driver and delegate that accept every update and install it at once,
// and remember how the attempt ended.
class UpdateTestClient final : public UpdateUserDriver, public UpdaterDelegate {
 public:
  explicit UpdateTestClient(std::string feed) : feed_(std::move(feed)) {}

  std::optional<UpdateError> aborted;
  bool notFound = false;
  bool readyToInstall = false;
  // Runs the framework's install at once when set.
  bool installsAtOnce = false;

  bool finished() const { return aborted.has_value() || readyToInstall; }

  std::optional<std::string> feedURLString() override { return feed_; }
  void didNotFindUpdate(const UpdateError&) override { notFound = true; }
  bool willInstallUpdateOnQuit(const UpdateItem&, std::function<void()> install) override {
    readyToInstall = true;
    if (installsAtOnce) install();
    return true;
  }
  void didAbort(const UpdateError& error) override { aborted = error; }

  void showUpdatePermissionRequest(std::function<void(bool, bool)> reply) override {
    reply(true, false);
  }
  void showUserInitiatedUpdateCheck(std::function<void()>) override {}
  void showUpdateFound(const UpdateItem&, bool, std::function<void(UpdateChoice)> reply) override {
    reply(UpdateChoice::install);
  }
  void showUpdateReleaseNotes(const std::string&) override {}
  void showUpdateReleaseNotesFailedToDownload(const UpdateError&) override {}
  void showUpdateNotFound(const UpdateError&, std::function<void()> ack) override { ack(); }
  void showUpdaterError(const UpdateError&, std::function<void()> ack) override { ack(); }
  void showDownloadInitiated(std::function<void()>) override {}
  void showDownloadDidReceiveExpectedContentLength(std::uint64_t) override {}
  void showDownloadDidReceiveData(std::uint64_t) override {}
  void showDownloadDidStartExtractingUpdate() override {}
  void showExtractionReceivedProgress(double) override {}
  void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) override {
    reply(UpdateChoice::install);
  }
  void showInstallingUpdate(bool, std::function<void()>) override {}
  void showUpdateInstalledAndRelaunched(bool, std::function<void()> ack) override { ack(); }
  void dismissUpdateInstallation() override {}

 private:
  std::string feed_;
};

}  // namespace quendix::test
