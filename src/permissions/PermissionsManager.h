#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "foundation/Published.h"
#include "foundation/Task.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "platform/screen_capture/ShareableContent.h"

namespace quendix {

class UserDefaults;
class ScreenCaptureWarmUpDelegate;
class SoundServer;
class InputSystem;
class WindowServer;
class CameraAccess;

// The error of a probe that lost its race against the timer, or gave no
// answer at all.
class PermissionCheckError : public Error {
 public:
  static constexpr const char* kDomain = "PermissionsManager";
  PermissionCheckError(int code, std::string description)
      : Error(std::move(description)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// The one holder of what the recorder may do on this desktop: window
// control ("accessibility"), screen recording, microphone, camera and input
// monitoring. X11 asks no privacy questions, so every check is a probe of
// what the program really needs (see `Probes`), published as one flag each.
// The required set is accessibility, screen recording and input monitoring.
//
//   PermissionsManager permissions(probes, defaults);
//   auto sub = permissions.isScreenRecordingPermissionGranted.subscribe(...);
//   permissions.recheckAllPermissions();
//
// Threads: the checks may be called from any thread; every flag and
// `lastLoggedScreenRecordingStatus` is written on the main queue only. The
// screen-recording probe and the camera hardware probe run on task threads
// of their own, which the destructor cancels and awaits; blocks posted to
// the main queue do nothing once the manager is gone. Destroyed on the main
// thread.
class PermissionsManager {
 public:
  enum class CameraAuthorization { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

  // How each permission is probed here.
  struct Probes {
    // Windows of other applications can be controlled (XTEST and EWMH).
    std::function<bool()> accessibilityTrusted;
    // The display is reachable.
    std::function<bool()> screenCapturePreflight;
    // What can be captured; throws when the display cannot be read.
    std::function<ShareableContent()> shareableContent;
    // The sound server is reachable.
    std::function<bool()> microphoneAuthorized;
    std::function<CameraAuthorization()> cameraAuthorization;
    // Asks for the camera; `answer` once, on any thread.
    std::function<void(std::function<void(bool)>)> requestCameraAccess;
    // A camera device can be opened.
    std::function<bool()> cameraHardwareAccess;
    // An input event tap can be made.
    std::function<bool()> canCreateEventTap;
    // Streams for the one-time capture warm-up.
    std::shared_ptr<ScreenCaptureProvider> capture;
  };

  // The time the screen-recording probe gets for its verdict.
  static constexpr Clock::Duration kScreenProbeTimeout = std::chrono::seconds(5);
  static constexpr Clock::Duration kCameraWaitInterval = std::chrono::milliseconds(500);
  static constexpr int kCameraWaitAttempts = 120;

  // Runs the full check once, inline.
  PermissionsManager(Probes probes, UserDefaults& defaults);
  ~PermissionsManager();
  PermissionsManager(const PermissionsManager&) = delete;
  PermissionsManager& operator=(const PermissionsManager&) = delete;

  // What each permission means on an X11 desktop with PulseAudio and V4L2,
  // over the program's screen capture, sound server (null without one:
  // the microphone then reads as unavailable), input system, window server
  // and cameras (required: input monitoring is whether the input system can
  // make an event tap, window control whether the window server can move
  // windows, the camera whether a camera opens).
  static Probes systemProbes(std::shared_ptr<ScreenCaptureProvider> screen,
                             std::shared_ptr<SoundServer> sound, std::shared_ptr<InputSystem> input,
                             std::shared_ptr<WindowServer> windows,
                             std::shared_ptr<CameraAccess> camera);

  Published<bool> isAccessibilityPermissionGranted{false};
  Published<bool> isScreenRecordingPermissionGranted{false};
  Published<bool> isMicrophonePermissionGranted{false};
  Published<bool> isCameraPermissionGranted{false};
  Published<bool> isInputMonitoringPermissionGranted{false};
  Published<bool> isPermissionWindowShown{false};

  bool hasRequiredPermissions() const;
  // The screen-recording state last written to the log (main queue only).
  std::optional<bool> lastLoggedScreenRecordingStatus() const;

  void checkAccessibilityPermission();
  // Asynchronous: probes on the calling task, publishes on the main queue.
  void checkScreenRecordingPermission(std::stop_token stop = {});
  Task<> refreshScreenRecordingPermission();
  // Asynchronous; (granted, has content). Leaves the flags alone.
  std::pair<bool, bool> verifyScreenRecordingAccess(std::stop_token stop = {});
  void checkMicrophonePermission();
  void checkCameraPermission();
  void checkInputMonitoringPermission();
  bool hasCameraHardwareAccess();
  void recheckAllPermissions();
  void updateUIAfterPermissionsGranted();
  // The application became active: one full re-check, on the main queue.
  void applicationDidBecomeActive();

  // Requests; called on the main thread.
  void requestMicrophonePermission();
  void requestCameraPermission();
  // Asynchronous: tests the camera every 0.5 s, 120 times at most.
  void waitForCameraPermissionGrant(std::stop_token stop = {});
  void refreshCameraPermissionInBackground();
  // This desktop has no privacy panes: logs the pane asked for, opens nothing.
  void openPrivacySettings(const std::string& anchor);

  // Once per installation, as soon as screen recording is allowed, a tiny
  // stream runs for half a second, so that whatever a first capture sets off
  // on this desktop happens now rather than at the user's first recording.
  // Runs on the main queue; returns at once.
  void warmUpScreenCapture();
  // Asynchronous; never throws.
  void performScreenCaptureWarmUp(std::stop_token stop = {});
  // The warm-up stream while it exists (main queue only).
  std::shared_ptr<CaptureStream> warmUpStream() const { return warmUpStream_; }

  static constexpr const char* kWarmUpDoneKey = "hasCompletedScreenCaptureWarmUp";
  static constexpr Clock::Duration kWarmUpDuration = std::chrono::milliseconds(500);

  // The operation's value; PermissionCheckError -1 when `timeout` passes
  // first, or code 0 with the text of the operation's own error. The
  // operation keeps running on its own task after a time-out; its late
  // answer is dropped.
  template <typename T>
  static T withTimeout(Clock::Duration timeout, std::function<T()> operation,
                       std::stop_token stop = {});

 private:
  void warmUpFailed(const std::string& description);
  void cleanUpWarmUp();
  // Runs `block` on the main queue unless the manager is gone by then.
  void onMain(std::function<void()> block);
  static void onMain(std::weak_ptr<const bool> alive, std::function<void()> block);
  // A task of the manager's own, awaited before it goes.
  Task<> spawn(std::function<void(std::stop_token)> body);

  Probes probes_;
  UserDefaults& defaults_;
  // Main queue only.
  std::shared_ptr<CaptureStream> warmUpStream_;
  std::shared_ptr<ScreenCaptureWarmUpDelegate> warmUpDelegate_;
  // Written on the main queue; read by `verifyScreenRecordingAccess` from
  // its task without hopping.
  mutable std::mutex statusMutex_;
  std::optional<bool> lastLoggedScreenRecordingStatus_;
  // Expires with the manager: the posted blocks' check.
  const std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::mutex tasksMutex_;
  std::vector<Task<>> tasks_;
};

template <typename T>
T PermissionsManager::withTimeout(Clock::Duration timeout, std::function<T()> operation,
                                  std::stop_token stop) {
  // Only the error's text crosses threads: the probe's task may still hold
  // its own copy of anything shared when the caller has moved on.
  struct Outcome {
    std::optional<T> value;
    std::string error;
  };
  Continuation<Outcome> outcome;
  Task<>::detached([outcome, operation = std::move(operation)](std::stop_token) {
    try {
      outcome.resume(Outcome{operation(), {}});
    } catch (const std::exception& e) {
      outcome.resume(Outcome{std::nullopt, e.what()});
    } catch (...) {
      outcome.resume(Outcome{std::nullopt, "No result from permission check"});
    }
  });
  auto result = outcome.await(timeout, stop);
  if (!result) throw PermissionCheckError(-1, "Permission check timed out");
  if (!result->value) throw PermissionCheckError(0, result->error);
  return std::move(*result->value);
}

}  // namespace quendix
