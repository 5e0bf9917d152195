#include "shell/AppDelegate.h"

#include <algorithm>
#include <chrono>

#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"

namespace quendix {

namespace {

void call(const std::function<void()>& step) {
  if (step) step();
}

constexpr auto kPermissionRecheckDelay = std::chrono::milliseconds(500);
constexpr auto kFirstWindowDelay = std::chrono::milliseconds(300);

}  // namespace

// Every field is listed here; the size check catches one added to the
// record and not to the list.
static_assert(sizeof(AppDelegate::Steps) ==
              27 * sizeof(std::function<void()>) + sizeof(NotificationCenter*));

std::vector<std::string> AppDelegate::Steps::missing() const {
  // whenPermissionsPublished may stay unset.
  return PortCheck()
      .require(recoverStaleRecordingState, "recoverStaleRecordingState")
      .require(recoverTempDirectories, "recoverTempDirectories")
      .require(purgeExpiredUploads, "purgeExpiredUploads")
      .require(createWorkspaceTargetStore, "createWorkspaceTargetStore")
      .require(installMainMenu, "installMainMenu")
      .require(isSignedIn, "isSignedIn")
      .require(userId, "userId")
      .require(attachPendingAgreement, "attachPendingAgreement")
      .require(refreshCurrentUserTeam, "refreshCurrentUserTeam")
      .require(startStateModel, "startStateModel")
      .require(installStatusItem, "installStatusItem")
      .require(loadRecordingDevices, "loadRecordingDevices")
      .require(reloadHotKeys, "reloadHotKeys")
      .require(startUpdater, "startUpdater")
      .require(notifications, "notifications")
      .require(hasRequiredPermissions, "hasRequiredPermissions")
      .require(recheckPermissions, "recheckPermissions")
      .require(updateUIAfterPermissionsGranted, "updateUIAfterPermissionsGranted")
      .require(finishLaunching, "finishLaunching")
      .require(lifecycle, "lifecycle")
      .require(clearRecentRecordings, "clearRecentRecordings")
      .require(hideAllRecordingOverlays, "hideAllRecordingOverlays")
      .require(resetCountdown, "resetCountdown")
      .require(cancelCountdown, "cancelCountdown")
      .require(hideNotes, "hideNotes")
      .require(hideUploadCards, "hideUploadCards")
      .require(tearDownRecordingBar, "tearDownRecordingBar")
      .missing();
}

AppDelegate::AppDelegate(UserDefaults& defaults, Steps steps)
    : defaults_(defaults), steps_(std::move(steps)) {
  reportMissingPorts("AppDelegate::Steps", steps_.missing());
}

AppDelegate::~AppDelegate() { *alive_ = false; }

void AppDelegate::didFinishLaunching() {
  if (launched_) return;
  launched_ = true;
  Logger::info("Application did finish launching");
  // Sudden termination has no counterpart here: every quit request already
  // passes through the quit decision.
  call(steps_.recoverStaleRecordingState);
  call(steps_.recoverTempDirectories);
  call(steps_.purgeExpiredUploads);
  call(steps_.createWorkspaceTargetStore);
  defaults_.removeObject("defaultProjectId");
  registerDefaults(defaults_);
  call(steps_.installMainMenu);
  const bool signedIn = steps_.isSignedIn && steps_.isSignedIn();
  if (steps_.attachPendingAgreement)
    steps_.attachPendingAgreement(steps_.userId ? steps_.userId() : std::nullopt);
  if (signedIn) call(steps_.refreshCurrentUserTeam);
  call(steps_.startStateModel);
  call(steps_.installStatusItem);
  call(steps_.loadRecordingDevices);
  call(steps_.reloadHotKeys);
  call(steps_.startUpdater);
  wasSignedIn_ = signedIn;
  if (steps_.notifications != nullptr)
    authObserver_ = steps_.notifications->observe(
        kAuthStateChanged, [this](const Notification&) { handleAuthStateChange(); });
  DispatchQueue::main().asyncAfter(kPermissionRecheckDelay, [this, alive = alive_] {
    if (*alive) refreshPermissionsAfterLaunch();
  });
}

void AppDelegate::registerDefaults(UserDefaults& defaults) {
  defaults.registerDefaults({
      {"countDownTimer", 3},
      {"recordingStartBeepEnabled", false},
      {"openRecordingWhenUploaded", true},
      {"showRecordingBarOnStart", true},
      {"cameraPreviewSize", "m"},
  });
  const std::int64_t countdown = defaults.integerForKey("countDownTimer");
  if (std::ranges::find(kAllowedCountdowns, countdown) != std::end(kAllowedCountdowns)) return;
  defaults.set("countDownTimer", std::int64_t{countdown < 6 ? 5 : 10});
}

void AppDelegate::refreshPermissionsAfterLaunch() {
  const bool hadRequired = steps_.hasRequiredPermissions && steps_.hasRequiredPermissions();
  call(steps_.recheckPermissions);
  auto compare = [this, alive = alive_, hadRequired] {
    if (!*alive) return;
    if (!hadRequired && steps_.hasRequiredPermissions && steps_.hasRequiredPermissions())
      call(steps_.updateUIAfterPermissionsGranted);
  };
  if (steps_.whenPermissionsPublished)
    steps_.whenPermissionsPublished(std::move(compare));
  else
    compare();
  // The first window does not wait for the comparison above.
  DispatchQueue::main().asyncAfter(kFirstWindowDelay, [this, alive = alive_] {
    if (*alive) call(steps_.finishLaunching);
  });
}

void AppDelegate::handleAuthStateChange() {
  const bool signedIn = steps_.isSignedIn && steps_.isSignedIn();
  if (wasSignedIn_ && !signedIn) {
    Logger::info("Auth: signed out — closing authed surfaces");
    call(steps_.clearRecentRecordings);
    closeAuthedSurfaces();
    wasSignedIn_ = false;
    return;
  }
  wasSignedIn_ = signedIn;
}

void AppDelegate::closeAuthedSurfaces() {
  const auto lifecycle =
      steps_.lifecycle ? steps_.lifecycle() : RecordingState::LifecycleState::idle;
  call(steps_.hideAllRecordingOverlays);
  // Closing the card alone would let the countdown go on into a recording
  // nobody is signed in for.
  if (lifecycle == RecordingState::LifecycleState::countdown) call(steps_.cancelCountdown);
  call(steps_.resetCountdown);
  call(steps_.hideNotes);
  DispatchQueue::main().async([this, alive = alive_] {
    if (*alive) call(steps_.hideUploadCards);
  });
  // A running or finishing recording keeps its bar: its controls are the
  // only way to stop it, and it is kept here for upload after the next
  // sign-in.
  if (lifecycle == RecordingState::LifecycleState::recording ||
      lifecycle == RecordingState::LifecycleState::completing)
    return;
  DispatchQueue::main().async([this, alive = alive_] {
    if (*alive) call(steps_.tearDownRecordingBar);
  });
}

}  // namespace quendix
