#include "permissions/PermissionsManager.h"

#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "permissions/ScreenCaptureWarmUpDelegate.h"

namespace quendix {

PermissionsManager::PermissionsManager(Probes probes, UserDefaults& defaults)
    : probes_(std::move(probes)), defaults_(defaults) {
  recheckAllPermissions();
}

// The probes' tasks reach the manager: they end first. Blocks they posted
// that run later find it gone and do nothing.
PermissionsManager::~PermissionsManager() {
  std::vector<Task<>> tasks;
  {
    std::lock_guard lock(tasksMutex_);
    tasks.swap(tasks_);
  }
  for (const auto& task : tasks) task.cancel();
  for (const auto& task : tasks) {
    if (const auto error = task.wait())
      Logger::warning("A permission check failed as the checks ended: " +
                      localizedDescription(error));
  }
}

void PermissionsManager::onMain(std::function<void()> block) {
  onMain(alive_, std::move(block));
}

void PermissionsManager::onMain(std::weak_ptr<const bool> alive, std::function<void()> block) {
  DispatchQueue::main().async([alive = std::move(alive), block = std::move(block)] {
    if (alive.lock()) block();
  });
}

Task<> PermissionsManager::spawn(std::function<void(std::stop_token)> body) {
  auto task = Task<>::detached(std::move(body));
  std::lock_guard lock(tasksMutex_);
  std::erase_if(tasks_, [](const Task<>& running) { return running.isFinished(); });
  tasks_.push_back(task);
  return task;
}

void PermissionsManager::warmUpScreenCapture() {
  if (defaults_.boolForKey(kWarmUpDoneKey)) {
    Logger::info("Screen capture warm-up already completed previously - skipping");
    return;
  }
  if (!probes_.screenCapturePreflight()) return;
  Logger::info("Warming up the screen capture by starting a brief capture (first time only)...");
  spawn([this](std::stop_token stop) { performScreenCaptureWarmUp(stop); });
}

void PermissionsManager::performScreenCaptureWarmUp(std::stop_token stop) {
  try {
    const auto content = probes_.capture->shareableContent(false, true);
    if (content.displays.empty()) {
      Logger::warning("Screen capture warm-up: No display found");
      cleanUpWarmUp();
      return;
    }
    StreamConfiguration configuration;
    configuration.width = 100;
    configuration.height = 100;
    configuration.minimumFrameInterval = MediaTime::make(1, 1);
    configuration.queueDepth = 1;
    configuration.showsCursor = false;
    auto delegate = std::make_shared<ScreenCaptureWarmUpDelegate>();
    onMain([this, delegate] { warmUpDelegate_ = delegate; });
    auto stream = probes_.capture->makeStream(
        ContentFilter::displayExcludingWindows(content.displays.front(), {}), configuration,
        delegate);
    onMain([this, stream] { warmUpStream_ = stream; });
    stream->addStreamOutput(
        delegate, StreamOutputType::screen,
        std::make_shared<DispatchQueue>("com.quendix.permissions.warmUpSamples"));

    Continuation<std::optional<MediaError>> started;
    stream->startCapture([started](std::optional<MediaError> e) { started.resume(std::move(e)); });
    if (const auto error = started.await(stop)) throw *error;
    Logger::info("Screen capture warm-up: Capture started, waiting briefly...");
    if (!Clock::current().sleepFor(kWarmUpDuration, stop)) throw CancellationError();

    Continuation<std::optional<MediaError>> stopped;
    stream->stopCapture([stopped](std::optional<MediaError> e) { stopped.resume(std::move(e)); });
    if (const auto error = stopped.await()) {
      Logger::warning("Screen capture warm-up: stopCapture failed: " + error->errorDescription());
    } else {
      Logger::success("Screen capture warm-up completed - first-use alert has been triggered");
    }
    onMain([this] {
      defaults_.set(kWarmUpDoneKey, true);
      Logger::info("Screen capture warm-up marked as complete in UserDefaults");
    });
    cleanUpWarmUp();
  } catch (const std::exception& e) {
    warmUpFailed(e.what());
  }
}

void PermissionsManager::warmUpFailed(const std::string& description) {
  Logger::warning("Screen capture warm-up failed: " + description +
                  " - first recording may show an alert");
  cleanUpWarmUp();
}

void PermissionsManager::cleanUpWarmUp() {
  onMain([this] {
    warmUpStream_.reset();
    warmUpDelegate_.reset();
  });
}

bool PermissionsManager::hasRequiredPermissions() const {
  return isAccessibilityPermissionGranted.value() && isScreenRecordingPermissionGranted.value() &&
         isInputMonitoringPermissionGranted.value();
}

std::optional<bool> PermissionsManager::lastLoggedScreenRecordingStatus() const {
  std::lock_guard lock(statusMutex_);
  return lastLoggedScreenRecordingStatus_;
}

void PermissionsManager::applicationDidBecomeActive() {
  onMain([this] { recheckAllPermissions(); });
}

void PermissionsManager::recheckAllPermissions() {
  const bool before = hasRequiredPermissions();
  checkAccessibilityPermission();
  auto screen = refreshScreenRecordingPermission();
  checkMicrophonePermission();
  checkCameraPermission();
  checkInputMonitoringPermission();
  // The second reading waits for the publications: the quick checks' blocks
  // are already queued, and the screen probe queues its own before its task
  // finishes.
  screen.onFinish([this, before, alive = std::weak_ptr<const bool>(alive_)](const Task<>&) {
    onMain(alive, [this, before] {
      if (!before && hasRequiredPermissions()) updateUIAfterPermissionsGranted();
    });
  });
}

void PermissionsManager::updateUIAfterPermissionsGranted() {
  onMain([this] {
    warmUpScreenCapture();
    if (!isMicrophonePermissionGranted.value()) {
      Logger::info("Microphone permission not granted - audio recording will be disabled");
    }
  });
}

void PermissionsManager::checkAccessibilityPermission() {
  const bool granted = probes_.accessibilityTrusted();
  onMain([this, granted] { isAccessibilityPermissionGranted.set(granted); });
}

void PermissionsManager::checkMicrophonePermission() {
  const bool granted = probes_.microphoneAuthorized();
  onMain([this, granted] { isMicrophonePermissionGranted.set(granted); });
}

void PermissionsManager::checkInputMonitoringPermission() {
  const bool granted = probes_.canCreateEventTap();
  onMain([this, granted] { isInputMonitoringPermissionGranted.set(granted); });
}

void PermissionsManager::checkCameraPermission() {
  const auto status = probes_.cameraAuthorization();
  if (status == CameraAuthorization::authorized) {
    onMain([this] { isCameraPermissionGranted.set(true); });
    return;
  }
  spawn([this, status](std::stop_token) {
    const bool access = hasCameraHardwareAccess();
    onMain([this, status, access] {
      if (access != isCameraPermissionGranted.value()) {
        Logger::info("Camera permission updated: status=" +
                     std::to_string(static_cast<int>(status)) +
                     " hardwareAccess=" + (access ? "true" : "false"));
      }
      isCameraPermissionGranted.set(access);
    });
  });
}

bool PermissionsManager::hasCameraHardwareAccess() {
  if (probes_.cameraAuthorization() == CameraAuthorization::restricted) return false;
  return probes_.cameraHardwareAccess();
}

Task<> PermissionsManager::refreshScreenRecordingPermission() {
  return spawn([this](std::stop_token stop) { checkScreenRecordingPermission(stop); });
}

void PermissionsManager::checkScreenRecordingPermission(std::stop_token stop) {
  if (!probes_.screenCapturePreflight()) {
    onMain([this] {
      const bool old = isScreenRecordingPermissionGranted.value();
      isScreenRecordingPermissionGranted.set(false);
      std::lock_guard lock(statusMutex_);
      if (!(old == false && lastLoggedScreenRecordingStatus_ == false)) {
        Logger::info("Screen recording permission not granted (preflight check)");
        lastLoggedScreenRecordingStatus_ = false;
      }
    });
    return;
  }
  try {
    const auto content = withTimeout<ShareableContent>(
        kScreenProbeTimeout, [probe = probes_.shareableContent] { return probe(); }, stop);
    const bool hasContent = !content.displays.empty() || !content.windows.empty();
    onMain([this, hasContent] {
      const bool old = isScreenRecordingPermissionGranted.value();
      isScreenRecordingPermissionGranted.set(hasContent);
      std::lock_guard lock(statusMutex_);
      if (hasContent) {
        if (!(old == true && lastLoggedScreenRecordingStatus_ == true)) {
          Logger::info("Screen recording permission verified with valid content");
          lastLoggedScreenRecordingStatus_ = true;
        }
      } else if (lastLoggedScreenRecordingStatus_ != false) {
        Logger::warning(
            "Screen recording permission check returned empty content - permission may have "
            "been revoked");
        lastLoggedScreenRecordingStatus_ = false;
      }
    });
  } catch (const std::exception& e) {
    const std::string description = e.what();
    onMain([this, description] {
      {
        std::lock_guard lock(statusMutex_);
        if (!lastLoggedScreenRecordingStatus_) {
          Logger::warning("Screen recording content check failed: " + description +
                          " - trusting preflight result");
        }
      }
      isScreenRecordingPermissionGranted.set(true);
    });
  }
}

std::pair<bool, bool> PermissionsManager::verifyScreenRecordingAccess(std::stop_token stop) {
  if (!probes_.screenCapturePreflight()) {
    if (lastLoggedScreenRecordingStatus() != false) {
      Logger::warning("Screen recording permission not granted (preflight check)");
    }
    return {false, false};
  }
  try {
    const auto content = withTimeout<ShareableContent>(
        kScreenProbeTimeout, [probe = probes_.shareableContent] { return probe(); }, stop);
    const bool hasContent = !content.displays.empty() || !content.windows.empty();
    if (!hasContent) {
      Logger::warning(
          "Screen recording permission granted but no content available. User may need to "
          "re-grant permission.");
    }
    return {true, hasContent};
  } catch (const std::exception& e) {
    Logger::error(std::string("Screen recording verification failed: ") + e.what());
    return {true, false};
  }
}

void PermissionsManager::requestMicrophonePermission() {
  if (probes_.microphoneAuthorized()) {
    onMain([this] {
      isMicrophonePermissionGranted.set(true);
      recheckAllPermissions();
    });
    return;
  }
  // No question to ask here: the sound server is simply not reachable.
  openPrivacySettings("Privacy_Microphone");
}

void PermissionsManager::requestCameraPermission() {
  switch (probes_.cameraAuthorization()) {
    case CameraAuthorization::authorized:
      onMain([this] {
        isCameraPermissionGranted.set(true);
        recheckAllPermissions();
      });
      return;
    case CameraAuthorization::notDetermined:
      // The answer may come after the manager is gone.
      probes_.requestCameraAccess([this, alive = std::weak_ptr<const bool>(alive_)](bool granted) {
        onMain(alive, [this, granted] {
          isCameraPermissionGranted.set(granted);
          checkCameraPermission();
          recheckAllPermissions();
        });
      });
      refreshCameraPermissionInBackground();
      return;
    case CameraAuthorization::restricted:
    case CameraAuthorization::denied:
      break;
  }
  openPrivacySettings("Privacy_Camera");
  spawn([this](std::stop_token stop) { waitForCameraPermissionGrant(stop); });
}

void PermissionsManager::refreshCameraPermissionInBackground() {
  spawn([this](std::stop_token) {
    (void)hasCameraHardwareAccess();
    onMain([this] { checkCameraPermission(); });
  });
}

void PermissionsManager::waitForCameraPermissionGrant(std::stop_token stop) {
  for (int attempt = 0;; ++attempt) {
    if (!Clock::current().sleepFor(kCameraWaitInterval, stop)) return;
    const bool granted = probes_.cameraAuthorization() == CameraAuthorization::authorized ||
                         hasCameraHardwareAccess();
    if (granted) {
      onMain([this] {
        isCameraPermissionGranted.set(true);
        Logger::success("Camera permission granted by user");
        recheckAllPermissions();
      });
      return;
    }
    if (attempt == kCameraWaitAttempts - 1) {
      Logger::warning("Timed out waiting for camera permission grant");
      return;
    }
  }
}

void PermissionsManager::openPrivacySettings(const std::string& anchor) {
  Logger::info("No privacy settings pane on this desktop for " + anchor + "; nothing opened");
}

}  // namespace quendix
