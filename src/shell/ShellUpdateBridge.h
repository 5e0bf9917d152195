#pragma once

#include <optional>
#include <string>

#include "foundation/Clock.h"
#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "shell/AppUpdater.h"

namespace quendix {

// The updater's state in the words the status menu and the Updates pane use.
struct ShellUpdateStatus {
  enum class Kind {
    upToDate,
    downloading,
    readyToRestart,
    unknown,
    checking,
    installing,
    failed,
    unavailable
  };
  Kind kind = Kind::unknown;
  // upToDate: when the updater last answered up to date, if known.
  std::optional<Clock::WallTime> checkedAt;
  // downloading: the fraction 0…1, absent while the size is not known.
  std::optional<double> progress;
  // readyToRestart: the install waits for nothing but the quiet moment.
  bool mandatory = false;

  static ShellUpdateStatus of(Kind kind) { return {kind, std::nullopt, std::nullopt, false}; }
  static ShellUpdateStatus upToDate(std::optional<Clock::WallTime> checkedAt) {
    return {Kind::upToDate, checkedAt, std::nullopt, false};
  }
  static ShellUpdateStatus downloading(std::optional<double> progress) {
    return {Kind::downloading, std::nullopt, progress, false};
  }
  static ShellUpdateStatus readyToRestart(bool mandatory) {
    return {Kind::readyToRestart, std::nullopt, std::nullopt, mandatory};
  }
  bool operator==(const ShellUpdateStatus&) const = default;
};

// Follows an updater from its creation and condenses its status, required
// mark and install urgency into `status` and `isUpdateRequired`. Every change
// of one of the three re-derives both, on the thread that made it (the
// updater publishes on the main thread only). The bridge has no operations;
// its subscriptions end with it, so it may go before the updater.
class ShellUpdateBridge {
 public:
  explicit ShellUpdateBridge(AppUpdater& updater);
  ShellUpdateBridge(const ShellUpdateBridge&) = delete;
  ShellUpdateBridge& operator=(const ShellUpdateBridge&) = delete;

  Published<ShellUpdateStatus> status{ShellUpdateStatus::of(ShellUpdateStatus::Kind::unknown)};
  Published<bool> isUpdateRequired{false};
  // The last time the updater answered up to date; wall time.
  std::optional<Clock::WallTime> lastChecked() const { return lastChecked_; }

  // The condensed status for an updater status, given the last check time
  // and whether an install goes ahead as soon as it may.
  static ShellUpdateStatus condensed(const AppUpdateStatus& status,
                                     std::optional<Clock::WallTime> lastChecked,
                                     bool installsRightAway);

 private:
  void deliver();

  AppUpdater& updater_;
  std::optional<Clock::WallTime> lastChecked_;
  Subscription statusSubscription_;
  Subscription requiredSubscription_;
  Subscription rightAwaySubscription_;
};

// What the update window shows for an updater's state.
struct UpdateWindowPresentation {
  enum class Progress { none, bar, spinner };

  std::string title;
  // Paragraphs joined by a blank line.
  std::string message;
  Progress progress = Progress::none;
  // Progress::bar: the fraction of the bar, 0…1.
  double fraction = 0;
  // "Try again" shows before "Close", which always shows.
  bool showsTryAgain = false;

  static constexpr const char* kTryAgainTitle = "Try again";
  static constexpr const char* kCloseTitle = "Close";
  static constexpr const char* kProgressLabel = "Download progress";
  static constexpr const char* kWindowTitle = "Quendix update";
  static constexpr const char* kAutosaveName = "UpdateWindow";

  bool operator==(const UpdateWindowPresentation&) const = default;
};

UpdateWindowPresentation updateWindowPresentation(const AppUpdateStatus& status,
                                                  bool isUpdateRequired,
                                                  const std::string& shortVersion);

}  // namespace quendix
