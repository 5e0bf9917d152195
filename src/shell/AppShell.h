#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording_session/RecordingSession.h"
#include "shell/AppStateModel.h"

namespace quendix {

class QuitDecision;
class UserDefaults;

// The small flows that several entry points share: the first window after
// launch, the new-recording action, signing in and what follows it, the
// status menu's recording actions, deleting a kept recording and the
// relaunch. It keeps no state: decisions are read from the state model and
// the services, effects are calls into the surfaces of `Surfaces`, which the
// program fills with its windows and panels. Every surface is required:
// `Surfaces::missing()` names those left unset.
//
// Main thread only. The stored uploads resume 1 s after the first window,
// on `Clock::current()`.
class AppShell {
 public:
  enum class SignInOrigin { standalone, setup, settings };

  struct Surfaces {
    // Setup: reads and clears the request to reopen after a relaunch;
    // `showSetup` opens the setup window at its pending anchor and clears it.
    std::function<bool()> consumeReopenAfterRelaunch;
    std::function<void()> showSetup;
    std::function<bool()> isSetupVisible;
    std::function<void()> bringSetupForward;
    std::function<void(std::function<void()> onClose)> showTour;
    std::function<void()> showLauncher;
    std::function<void()> showShortcutSettings;
    // A menu-bar toast: title, message, action title, action.
    std::function<void(const std::string& title, const std::optional<std::string>& message,
                       const std::optional<std::string>& actionTitle, std::function<void()>)>
        showNeutralToast;
    std::function<void(const std::string& title)> showSuccessToast;
    // The upload cards: resume the kept uploads, forget the hidden cards,
    // lay the cards out again.
    std::function<void()> resumeStoredUploads;
    // The pending-upload coordinator's resume for the signed-in account.
    std::function<void()> resumeStoredUploadsAfterSignIn;
    std::function<bool()> shortcutDefaultsMigratedThisLaunch;

    // The recording, off the main thread where the manager blocks.
    std::function<std::optional<RecordingSession::Phase>()> livePhase;
    std::function<void()> pauseRecording;
    std::function<void()> resumeRecording;
    // The recording bar.
    std::function<void()> showRecordingBar;
    std::function<void()> confirmRestart;
    std::function<void()> confirmDelete;
    std::function<bool()> recordingBarHasPanel;
    std::function<bool()> isRecordingBarHiddenByUser;
    std::function<void(bool)> setRecordingBarHiddenByUser;
    std::function<void()> orderRecordingBarFront;
    std::function<void()> orderRecordingBarOut;

    // Sign-in.
    std::function<void()> showSignInWindow;
    std::function<void()> closeSignInWindow;
    std::function<void()> beginSwitchAccountSignIn;
    std::function<std::optional<std::string>()> storedEmail;
    std::function<void()> attachPendingAgreement;
    std::function<void()> refreshCurrentUserTeam;

    // Kept recordings: asks "Delete this recording?" modally, true for
    // "Delete"; removes the kept copy.
    std::function<bool()> confirmDeletePending;
    std::function<void(const std::string& recordingId)> removePending;

    // This program's path, for a relaunch.
    std::function<std::string()> programPath;

    std::vector<std::string> missing() const;
  };

  static constexpr auto kResumeUploadsDelay = std::chrono::seconds(1);

  // `model`, `defaults` and `quit` must outlive the facade.
  AppShell(AppStateModel& model, UserDefaults& defaults, QuitDecision& quit, Surfaces surfaces);
  ~AppShell();
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  void finishLaunching();
  void tourClosed();
  void showShortcutsChangedToastIfNeeded();
  void openShortcutSettings();
  void resumeStoredUploads();
  void newRecording();
  // The program was started again with no link (the desktop entry, a
  // launcher icon): with none of its windows on screen, a new recording.
  void reopen(bool hasVisibleWindows);
  void pauseOrResume();
  void confirmRestart();
  void confirmDelete();
  void toggleRecordingBar();
  void signIn(bool switchingAccount);
  void didSignIn(SignInOrigin origin);
  void confirmDeletePending(const AppStateModel::PendingRecording& recording);
  // Starts the program again once this one has quit; the quit decision
  // applies, and a refused quit drops the relaunch.
  void relaunch();

 private:
  void openLauncherOrSetup();

  AppStateModel& model_;
  UserDefaults& defaults_;
  QuitDecision& quit_;
  Surfaces s_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quendix
