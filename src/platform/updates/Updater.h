#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/updates/UpdateError.h"

namespace quendix {

// One offered build, as the signed feed describes it.
struct UpdateItem {
  // Compared with the running program's version.
  std::string version;
  // What the user is shown.
  std::string displayVersion;
  bool critical = false;
  // Announces a build without offering it for install.
  bool informationOnly = false;
  // The archive and what the feed promises about it.
  std::string archiveUrl;
  std::uint64_t length = 0;
  std::string sha256;
};

// The driver's answers to "an update was found" and "ready to install".
enum class UpdateChoice { install, dismiss, skip };

// The program that is being kept current.
struct UpdateHost {
  // The running program's version and the one shown.
  std::string version;
  std::string displayVersion;
  // The running program's file. The relaunch after an update starts the
  // new version with no arguments: the links the first launch was given
  // (a sign-in callback carrying tokens, an old recording link) were
  // handled once and must not be handled again.
  std::filesystem::path program;
};

// Presents every step of an update. The framework calls it on the main
// thread; each reply or acknowledgement may be called at once or later.
class UpdateUserDriver {
 public:
  virtual ~UpdateUserDriver() = default;

  virtual void showUpdatePermissionRequest(
      std::function<void(bool automaticChecks, bool sendSystemProfile)> reply) = 0;
  virtual void showUserInitiatedUpdateCheck(std::function<void()> cancel) = 0;
  virtual void showUpdateFound(const UpdateItem& item, bool userInitiated,
                               std::function<void(UpdateChoice)> reply) = 0;
  virtual void showUpdateReleaseNotes(const std::string& notes) = 0;
  virtual void showUpdateReleaseNotesFailedToDownload(const UpdateError& error) = 0;
  virtual void showUpdateNotFound(const UpdateError& error,
                                  std::function<void()> acknowledgement) = 0;
  virtual void showUpdaterError(const UpdateError& error,
                                std::function<void()> acknowledgement) = 0;
  virtual void showDownloadInitiated(std::function<void()> cancel) = 0;
  virtual void showDownloadDidReceiveExpectedContentLength(std::uint64_t length) = 0;
  virtual void showDownloadDidReceiveData(std::uint64_t length) = 0;
  virtual void showDownloadDidStartExtractingUpdate() = 0;
  virtual void showExtractionReceivedProgress(double fraction) = 0;
  virtual void showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) = 0;
  virtual void showInstallingUpdate(bool applicationTerminated,
                                    std::function<void()> retryTerminatingApplication) = 0;
  virtual void showUpdateInstalledAndRelaunched(bool relaunched,
                                                std::function<void()> acknowledgement) = 0;
  virtual void dismissUpdateInstallation() = 0;
};

// The program's say in an update. Main thread. Every callback has a quiet
// default.
class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate() = default;

  // The feed's address; none means no check can run.
  virtual std::optional<std::string> feedURLString() { return std::nullopt; }
  virtual void didFindValidUpdate(const UpdateItem&) {}
  virtual void didNotFindUpdate(const UpdateError&) {}
  virtual void didDownloadUpdate(const UpdateItem&) {}
  // The update is unpacked and installs when the program quits;
  // `immediateInstall` installs and relaunches now. Returning true keeps
  // the driver's "ready to install" step out of it.
  virtual bool willInstallUpdateOnQuit(const UpdateItem&, std::function<void()> immediateInstall) {
    (void)immediateInstall;
    return false;
  }
  // Asked right before the relaunch; returning true holds it until
  // `resume` is called.
  virtual bool shouldPostponeRelaunch(const UpdateItem&, std::function<void()> resume) {
    (void)resume;
    return false;
  }
  virtual void didAbort(const UpdateError&) {}
};

// The update framework: checks a signed feed, downloads and unpacks a newer
// build and installs it. Main thread.
class Updater {
 public:
  virtual ~Updater() = default;

  // Throws UpdateError when this program cannot update itself.
  virtual void start() = 0;
  virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
  virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
  virtual void checkForUpdatesInBackground() = 0;
  // Whether a user-initiated check may run at this moment.
  virtual bool canCheckForUpdates() const = 0;
  virtual void checkForUpdates() = 0;
  // The program's quit decision is final: a ready update installs now, and
  // when its install was asked for, the new program replaces this process.
  virtual void applicationWillTerminate() = 0;
  // For log lines.
  virtual std::string_view name() const = 0;
};

// Makes the framework updater for a host, driver and delegate (both outlive
// the updater).
using UpdaterFactory = std::function<std::unique_ptr<Updater>(
    const UpdateHost& host, UpdateUserDriver& driver, UpdaterDelegate& delegate)>;

}  // namespace quendix
