#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Subscription.h"
#include "recording_session/RecordingState.h"

namespace quendix {

class NotificationCenter;
class UserDefaults;

// The start-up half of the program's delegate: the launch sequence that
// brings up the process-wide services in a fixed order, the two follow-up
// steps that pick the first window (permissions re-checked at +0.5 s, the
// first window 0.3 s later) and the sign-out handling for the rest of the
// run. Each service is reached through one step of `Steps`, so the order is
// visible in one place and testable on fakes. Every step is required but
// `whenPermissionsPublished`: `Steps::missing()` names those left unset.
//
// Main thread only. The follow-up delays run on `Clock::current()` through
// the main queue.
class AppDelegate {
 public:
  struct Steps {
    // 3-6: what an interrupted run left behind; the temporary folders are
    // handed over or removed before the call returns.
    std::function<void()> recoverStaleRecordingState;
    std::function<void()> recoverTempDirectories;
    std::function<void()> purgeExpiredUploads;
    std::function<void()> createWorkspaceTargetStore;
    // 8
    std::function<void()> installMainMenu;
    // 9-10, 16
    std::function<bool()> isSignedIn;
    std::function<std::optional<std::string>()> userId;
    std::function<void(const std::optional<std::string>& userId)> attachPendingAgreement;
    std::function<void()> refreshCurrentUserTeam;
    // 11-15
    std::function<void()> startStateModel;
    std::function<void()> installStatusItem;
    std::function<void()> loadRecordingDevices;
    std::function<void()> reloadHotKeys;
    // The update bridge is made with the updater, before anything reads
    // it, so no step of its own makes it here.
    std::function<void()> startUpdater;
    // 17: followed for "com.quendix.authStateChanged"; must outlive the
    // delegate.
    NotificationCenter* notifications = nullptr;

    // The re-check after launch: the five checks in order (accessibility,
    // screen recording, microphone, camera, input monitoring), then
    // `whenPermissionsPublished` calls its block once their results are
    // published. Optional: without it the block runs at once, for a
    // program whose checks publish before they return.
    std::function<bool()> hasRequiredPermissions;
    std::function<void()> recheckPermissions;
    std::function<void(std::function<void()> published)> whenPermissionsPublished;
    std::function<void()> updateUIAfterPermissionsGranted;
    // The first-window choice of the app flow.
    std::function<void()> finishLaunching;

    // Sign-out.
    std::function<RecordingState::LifecycleState()> lifecycle;
    std::function<void()> clearRecentRecordings;
    std::function<void()> hideAllRecordingOverlays;
    std::function<void()> resetCountdown;
    std::function<void()> cancelCountdown;
    std::function<void()> hideNotes;
    std::function<void()> hideUploadCards;
    std::function<void()> tearDownRecordingBar;

    std::vector<std::string> missing() const;
  };

  static constexpr const char* kAuthStateChanged = "com.quendix.authStateChanged";
  // The countdown lengths the settings offer, in seconds.
  static constexpr std::int64_t kAllowedCountdowns[] = {0, 3, 5, 10};

  AppDelegate(UserDefaults& defaults, Steps steps);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The launch sequence; runs once.
  void didFinishLaunching();
  // Registers the program's defaults and repairs "countDownTimer".
  static void registerDefaults(UserDefaults& defaults);
  void refreshPermissionsAfterLaunch();
  void handleAuthStateChange();
  void closeAuthedSurfaces();

  bool wasSignedIn() const { return wasSignedIn_; }

 private:
  UserDefaults& defaults_;
  Steps steps_;
  bool launched_ = false;
  bool wasSignedIn_ = false;
  Subscription authObserver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quendix
