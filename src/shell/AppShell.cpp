#include "shell/AppShell.h"

#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "logging/PortCheck.h"
#include "shell/QuitDecision.h"

namespace quendix {

namespace {

void call(const std::function<void()>& f) {
  if (f) f();
}

bool ask(const std::function<bool()>& f) { return f && f(); }

}  // namespace

// Every field is listed here; the size check catches one added to the
// record and not to the list.
static_assert(sizeof(AppShell::Surfaces) == 32 * sizeof(std::function<void()>));

std::vector<std::string> AppShell::Surfaces::missing() const {
  return PortCheck()
      .require(consumeReopenAfterRelaunch, "consumeReopenAfterRelaunch")
      .require(showSetup, "showSetup")
      .require(isSetupVisible, "isSetupVisible")
      .require(bringSetupForward, "bringSetupForward")
      .require(showTour, "showTour")
      .require(showLauncher, "showLauncher")
      .require(showShortcutSettings, "showShortcutSettings")
      .require(showNeutralToast, "showNeutralToast")
      .require(showSuccessToast, "showSuccessToast")
      .require(resumeStoredUploads, "resumeStoredUploads")
      .require(resumeStoredUploadsAfterSignIn, "resumeStoredUploadsAfterSignIn")
      .require(shortcutDefaultsMigratedThisLaunch, "shortcutDefaultsMigratedThisLaunch")
      .require(livePhase, "livePhase")
      .require(pauseRecording, "pauseRecording")
      .require(resumeRecording, "resumeRecording")
      .require(showRecordingBar, "showRecordingBar")
      .require(confirmRestart, "confirmRestart")
      .require(confirmDelete, "confirmDelete")
      .require(recordingBarHasPanel, "recordingBarHasPanel")
      .require(isRecordingBarHiddenByUser, "isRecordingBarHiddenByUser")
      .require(setRecordingBarHiddenByUser, "setRecordingBarHiddenByUser")
      .require(orderRecordingBarFront, "orderRecordingBarFront")
      .require(orderRecordingBarOut, "orderRecordingBarOut")
      .require(showSignInWindow, "showSignInWindow")
      .require(closeSignInWindow, "closeSignInWindow")
      .require(beginSwitchAccountSignIn, "beginSwitchAccountSignIn")
      .require(storedEmail, "storedEmail")
      .require(attachPendingAgreement, "attachPendingAgreement")
      .require(refreshCurrentUserTeam, "refreshCurrentUserTeam")
      .require(confirmDeletePending, "confirmDeletePending")
      .require(removePending, "removePending")
      .require(programPath, "programPath")
      .missing();
}

AppShell::AppShell(AppStateModel& model, UserDefaults& defaults, QuitDecision& quit,
                   Surfaces surfaces)
    : model_(model), defaults_(defaults), quit_(quit), s_(std::move(surfaces)) {
  reportMissingPorts("AppShell::Surfaces", s_.missing());
}

AppShell::~AppShell() { *alive_ = false; }

void AppShell::finishLaunching() {
  if (ask(s_.consumeReopenAfterRelaunch) || !model_.isSetupComplete()) {
    call(s_.showSetup);
    showShortcutsChangedToastIfNeeded();
    return;
  }
  const bool tourSeen = defaults_.integerForKey("tour.seenVersion") >= 1;
  if (!tourSeen) {
    if (s_.showTour)
      s_.showTour([this, alive = alive_] {
        if (*alive) tourClosed();
      });
  } else {
    call(s_.showLauncher);
  }
  DispatchQueue::main().asyncAfter(kResumeUploadsDelay, [this, alive = alive_] {
    if (*alive) resumeStoredUploads();
  });
  if (tourSeen) showShortcutsChangedToastIfNeeded();
}

void AppShell::tourClosed() {
  call(s_.showLauncher);
  showShortcutsChangedToastIfNeeded();
}

void AppShell::showShortcutsChangedToastIfNeeded() {
  if (!ask(s_.shortcutDefaultsMigratedThisLaunch) || !s_.showNeutralToast) return;
  s_.showNeutralToast("Shortcuts changed",
                      "Quendix now uses Alt+Shift shortcuts, like Alt+Shift+R to record.", "Show",
                      [this, alive = alive_] {
                        if (*alive) openShortcutSettings();
                      });
}

void AppShell::openShortcutSettings() { call(s_.showShortcutSettings); }

void AppShell::resumeStoredUploads() { call(s_.resumeStoredUploads); }

void AppShell::newRecording() {
  using Kind = AppStateModel::Activity::Kind;
  const Kind kind = model_.activity.value().kind;
  if (kind != Kind::idle && kind != Kind::uploading) return;
  openLauncherOrSetup();
}

void AppShell::reopen(bool hasVisibleWindows) {
  if (!hasVisibleWindows) newRecording();
}

void AppShell::openLauncherOrSetup() {
  if (model_.isSetupComplete())
    call(s_.showLauncher);
  else
    call(s_.showSetup);
}

void AppShell::pauseOrResume() {
  const auto phase = s_.livePhase ? s_.livePhase() : std::nullopt;
  if (phase == RecordingSession::Phase::paused)
    call(s_.resumeRecording);
  else
    call(s_.pauseRecording);
}

void AppShell::confirmRestart() {
  call(s_.showRecordingBar);
  call(s_.confirmRestart);
}

void AppShell::confirmDelete() {
  call(s_.showRecordingBar);
  call(s_.confirmDelete);
}

void AppShell::toggleRecordingBar() {
  if (!ask(s_.recordingBarHasPanel)) return;
  const bool hidden = ask(s_.isRecordingBarHiddenByUser);
  if (s_.setRecordingBarHiddenByUser) s_.setRecordingBarHiddenByUser(!hidden);
  call(hidden ? s_.orderRecordingBarFront : s_.orderRecordingBarOut);
}

void AppShell::signIn(bool switchingAccount) {
  if (!switchingAccount && ask(s_.isSetupVisible)) {
    call(s_.bringSetupForward);
    return;
  }
  call(s_.showSignInWindow);
  if (switchingAccount) call(s_.beginSwitchAccountSignIn);
}

void AppShell::didSignIn(SignInOrigin origin) {
  model_.refreshAuth();
  call(s_.attachPendingAgreement);
  if (model_.isSignedIn.value()) call(s_.refreshCurrentUserTeam);
  auto email = model_.email.value();
  if (!email && s_.storedEmail) email = s_.storedEmail();
  if (email && s_.showSuccessToast) s_.showSuccessToast("Signed in as " + *email);
  call(s_.closeSignInWindow);
  if (origin == SignInOrigin::standalone) openLauncherOrSetup();
  if (model_.isSetupComplete()) call(s_.resumeStoredUploadsAfterSignIn);
}

void AppShell::confirmDeletePending(const AppStateModel::PendingRecording& recording) {
  if (!ask(s_.confirmDeletePending)) return;
  if (s_.removePending) s_.removePending(recording.id);
  model_.refreshPending();
}

void AppShell::relaunch() {
  if (s_.programPath) quit_.requestRelaunch(s_.programPath());
  quit_.requestQuit();
}

}  // namespace quendix
