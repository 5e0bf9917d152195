#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Published.h"
#include "platform/updates/Updater.h"

namespace quendix {

class DispatchTimer;
class SilentUserDriver;
class UserDefaults;

// What the updater is doing.
struct AppUpdateStatus {
  enum class Kind {
    downloading,
    failed,
    idle,
    checking,
    upToDate,
    preparing,
    waitingForIdle,
    installing,
    unavailable
  };
  Kind kind = Kind::idle;
  // downloading: the fraction 0…1, absent while the size is not known.
  std::optional<double> fraction;
  // failed: the error's description.
  std::string failure;

  static AppUpdateStatus of(Kind kind) { return {kind, std::nullopt, {}}; }
  static AppUpdateStatus downloading(std::optional<double> fraction = std::nullopt) {
    return {Kind::downloading, fraction, {}};
  }
  static AppUpdateStatus failed(std::string description) {
    return {Kind::failed, std::nullopt, std::move(description)};
  }
  bool operator==(const AppUpdateStatus&) const = default;
};

// A notice for the menu-bar toasts.
struct UpdateToast {
  enum class Style { neutral, success };
  std::string title;
  Style style = Style::neutral;
  std::optional<std::string> actionTitle;
  std::function<void()> action;
};

// What the updater needs from the rest of the program.
struct AppUpdaterPorts {
  UserDefaults* defaults = nullptr;
  UpdaterFactory makeUpdater;
  UpdateHost host;
  // The application's version and build; empty / absent when missing.
  std::string shortVersion;
  std::optional<std::string> buildNumber;
  // The feed address of the application's information.
  std::optional<std::string> feedURL;
  // Whether an install would disturb a recording or an upload; the
  // argument overrides the upload cards' waiting prompts.
  std::function<bool(bool overridePrompts)> isBusy;
  // Seconds since the user last touched the computer.
  std::function<double()> secondsSinceLastInput;
  std::function<void()> showUpdateWindow;
  std::function<void(UpdateToast)> showToast;

  // The names of the members a program must give that are unset.
  std::vector<std::string> missing() const;
};

// Keeps the program current through the update framework and holds the
// forced-update gate: once a real update is known, no new recording starts
// until it installs. Decides when the relaunch may happen. Main thread.
class AppUpdater final : private UpdaterDelegate {
 public:
  using Status = AppUpdateStatus;

  static constexpr const char* kRequiredForBuildKey = "updates.requiredForBuild";
  static constexpr const char* kLastRunVersionKey = "updates.lastRunVersion";

  explicit AppUpdater(AppUpdaterPorts ports);
  ~AppUpdater() override;
  AppUpdater(const AppUpdater&) = delete;
  AppUpdater& operator=(const AppUpdater&) = delete;

  Published<Status> status{Status::of(Status::Kind::idle)};
  Published<bool> isUpdateRequired{false};
  Published<bool> installsRightAway{false};

  void start();
  bool allowsRecording();
  // The service answered that this build must update.
  void handleServerRequiresUpdate();
  void restartToUpdate();
  void installNow();
  void checkNow();
  void tryPendingInstall();
  bool isBusy() const;
  // "Later" on the restart notice.
  void postponeRestart();
  void showUpdateWindow();
  // The program's quit decision is final.
  void applicationWillTerminate();

  const std::string& shortVersion() const { return shortVersion_; }
  const std::string& buildNumber() const { return buildNumber_; }
  // The feed address with this version's query item.
  std::optional<std::string> feedURL() const;

  // For the silent driver.
  void clearRequired();
  void setRequired(bool required);
  void setPendingInstall(std::function<void()> install);
  bool hasPendingInstall() const { return static_cast<bool>(pendingInstall_); }
  Updater* updater() const { return updater_.get(); }

 private:
  // UpdaterDelegate
  std::optional<std::string> feedURLString() override { return feedURL(); }
  void didFindValidUpdate(const UpdateItem& item) override;
  void didNotFindUpdate(const UpdateError& error) override;
  void didDownloadUpdate(const UpdateItem& item) override;
  bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> install) override;
  bool shouldPostponeRelaunch(const UpdateItem& item, std::function<void()> resume) override;
  void didAbort(const UpdateError& error) override;

  SilentUserDriver& userDriver();
  void fail(const UpdateError& error);
  void pushUpdate();
  void announceUpdateIfNew();
  void scheduleIdlePoll();
  void showRestartNotice();
  void cancelRestartNotice();
  void scheduleRequiredRetry();
  void install();
  void after(Clock::Duration delay, std::shared_ptr<bool>& token, std::function<void()> block);

  AppUpdaterPorts ports_;
  std::string shortVersion_;
  std::string buildNumber_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<SilentUserDriver> userDriver_;
  std::function<void()> pendingInstall_;
  std::optional<Clock::TimePoint> lastBusyAt_;
  std::unique_ptr<DispatchTimer> idlePoll_;
  std::shared_ptr<bool> retryTimer_;
  Clock::TimePoint launchedAt_;
  std::optional<Clock::TimePoint> postponedUntil_;
  std::optional<Clock::TimePoint> noticeDeadline_;
  std::shared_ptr<bool> noticeTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quendix
