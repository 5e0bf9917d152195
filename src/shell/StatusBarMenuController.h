#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DispatchTimer.h"
#include "foundation/Published.h"
#include "foundation/Required.h"
#include "foundation/Subscription.h"
#include "shell/AppStateModel.h"
#include "shell/StatusItemPresentation.h"
#include "shell/StatusMenuModel.h"

namespace quendix {

// The status item's and the status menu's behaviour without the toolkit:
// follows the app-wide state model into the item's presentation and spoken
// value, builds the menu for the phase as it opens, ticks its header while
// it is open, decides what a click does and performs the menu's actions
// through the records the program wires. The tray view draws `presentation`
// and shows the descriptions it is given.
//
// Main thread only. Model changes are coalesced into one refresh queued on
// the main queue, so a change of the activity and the elapsed time made in
// one turn gives one refresh with both.
class StatusBarMenuController {
 public:
  // What the menu reads beyond the state model. Every function is
  // required; the locales and the time zone default to the process's.
  struct Sources {
    Required<std::function<std::vector<ShortcutBinding>()>> bindings;
    // An update waits to be installed on restart, nobody asked for it at
    // once, and the updater is not busy.
    Required<std::function<bool()>> updateReadyToRestart;
    // The time-left text of the first running upload job.
    Required<std::function<std::optional<std::string>()>> runningUploadTimeLeft;
    Required<std::function<bool()>> isLauncherShown;
    std::string appLocale = {};
    std::string currentLocale = {};
    std::string timeZone = {};  // empty: the default
  };

  // What the menu and the clicks do, owned elsewhere. Every one is
  // required: `missing()` names those left unset, and the controller logs
  // them in a debug build.
  struct Actions {
    // Shows the launcher under the item, forgetting a chosen window.
    std::function<void()> showLauncher;
    std::function<void()> hideLauncher;
    std::function<bool()> isSetupWindowVisible;
    std::function<void()> showSetup;
    std::function<void()> showSignIn;
    // Opens Settings without choosing a section.
    std::function<void()> showSettings;
    std::function<void()> openHelp;
    std::function<void()> toggleNotes;
    // Clears the bar's hidden-by-user mark, makes it key and front, and
    // announces "Recording controls".
    std::function<void()> focusRecordingBar;
    std::function<void()> pauseOrResume;
    std::function<void()> stopAndUpload;
    std::function<void()> confirmRestart;
    std::function<void()> confirmDelete;
    std::function<void()> toggleRecordingBar;
    // Closes the countdown card.
    std::function<void()> closeCountdown;
    std::function<void()> cancelRecordingOnCountdown;
    // Empties the upload cards' hidden set and lays them out.
    std::function<void()> showUploadCards;
    std::function<void()> resumeStoredUploads;
    std::function<void()> installUpdateNow;
    // Asks to quit; the quit decision says whether it may.
    std::function<void()> requestQuit;
    std::function<void(const std::filesystem::path&)> revealInFileManager;
    std::function<void(const AppStateModel::PendingRecording&)> confirmDeletePending;
    // Opens through the URL opener, which refuses what its rule forbids.
    std::function<void(const std::string&)> openURL;
    std::function<void(const std::string&)> copyToClipboard;
    std::function<void(const std::string& title, const std::string& message)> showNeutralToast;

    std::vector<std::string> missing() const;
  };

  static constexpr Clock::Duration kHeaderInterval = std::chrono::milliseconds(500);

  // `model` must outlive the controller.
  StatusBarMenuController(AppStateModel& model, Sources sources, Actions actions);
  ~StatusBarMenuController();
  StatusBarMenuController(const StatusBarMenuController&) = delete;
  StatusBarMenuController& operator=(const StatusBarMenuController&) = delete;

  // Starts following the model; only the first call does anything.
  void install();
  // Brings the presentation and the spoken value up to date now.
  void refresh();
  // The item was made again: the next refresh sets its spoken value anew.
  void resetSpokenValue() { throttle_.reset(); }

  // A click on the item; `secondary` is a right click or one with Control.
  // Returns whether the menu should open (the view opens it at its anchor).
  bool click(bool secondary);

  // The menu for the phase now; starts the ticking header's timer. The view
  // calls `menuDidClose` when the menu goes.
  StatusMenuDescription menuWillOpen();
  void menuDidClose();
  bool isHeaderTicking() const { return headerTimer_ != nullptr; }
  StatusMenuDescription makeLauncherMenu() const;
  // Performs an item's action (with its represented object).
  void perform(StatusMenuAction action, const std::optional<std::string>& representedObject = {});

  Published<StatusItemPresentation> presentation;
  // Throttled: changes at most once per 30 s of recording time.
  Published<std::string> spokenValue;
  // The ticking header's text while the menu is open (recording, paused or
  // saving); the view re-titles the header row with it.
  Published<std::string> headerTitle;

 private:
  StatusMenuInputs inputs() const;
  void scheduleRefresh();
  void updateHeader();
  std::optional<AppStateModel::PendingRecording> pendingRecording(const std::string& id) const;

  AppStateModel& model_;
  Sources sources_;
  Actions actions_;
  bool installed_ = false;
  bool refreshQueued_ = false;
  StatusItemSpokenThrottle throttle_;
  std::unique_ptr<DispatchTimer> headerTimer_;
  bool hasTickingHeader_ = false;
  std::vector<Subscription> subscriptions_;
  std::shared_ptr<bool> alive_;
};

}  // namespace quendix
