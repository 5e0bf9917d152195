#include "recording_session/RecordingState.h"

#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_session/AudioRecorder.h"

namespace quendix {

std::string_view rawValue(RecordingState::LifecycleState state) {
  using L = RecordingState::LifecycleState;
  switch (state) {
    case L::idle:
      return "idle";
    case L::preparing:
      return "preparing";
    case L::countdown:
      return "countdown";
    case L::recording:
      return "recording";
    case L::completing:
      return "completing";
  }
  return "idle";
}

RecordingState::RecordingState(UserDefaults& defaults) : userDefaults(defaults) {}

void RecordingState::recoverFromStalePersistedStateOnLaunch() {
  const std::string isRecordingKey(kIsRecordingKey);
  const std::string recordingIdKey(kRecordingIdKey);
  const bool wasRecording = userDefaults.boolForKey(isRecordingKey);
  const std::optional<std::string> staleId = userDefaults.stringForKey(recordingIdKey);
  if (wasRecording || staleId) {
    Logger::warning(
        std::string("Detected stale persisted recording state on launch (isRecording: ") +
        (wasRecording ? "true" : "false") + ", recordingId: " + (staleId ? *staleId : "nil") +
        ") — clearing it. The previous session likely crashed or failed without "
        "cleaning up.");
  }
  userDefaults.set(isRecordingKey, false);
  userDefaults.removeObject(recordingIdKey);
}

void RecordingState::resetState() {
  Logger::info("Resetting recording state");
  userDefaults.set(std::string(kIsRecordingKey), false);
  userDefaults.removeObject(std::string(kRecordingIdKey));

  displayId.reset();
  window.reset();
  excludingWindows.reset();
  applications.reset();
  excludingApplications.reset();
  customScreenFrame.reset();
  windowFrameOverride.reset();
  captureRegion.reset();
  currentTeamId.reset();
  storedViewportDimensions.reset();
  videoStartTimestamp.reset();
  capturedRawEvents.reset();
  aiInferenceVideoUrl.reset();
  recordingStartedAt.reset();
  clearUploadTargets(true);
  mainVideoLiveUploadSession.reset();
  aiInferenceLiveUploadSession.reset();
  cameraVideoLiveUploadSession.reset();
  audioRecorder.reset();
  microphoneCaptureDidFail = false;
  microphoneWasEnabledForSession = false;
  microphoneLostDuringRecording = false;
  cameraRecorder.reset();
  systemAudioRecorder.reset();
  cameraVideoUrl.reset();
  systemAudioUrl.reset();
  screenCaptureRecorder.reset();
  deviceRecording.reset();
  deviceCaptureComplete.reset();
  isCountdownCancelled = false;
  isCountdownSkipped = false;

  std::lock_guard lock(stateLock_);
  videoFirstFrameHostTime_.reset();
  companionTimelineStartMediaTime_.reset();
  preparationOverlayDismissedForCapture_ = false;
  capturedThumbnailData_.reset();
}

void RecordingState::configureTarget(
    std::uint32_t newDisplayId, std::shared_ptr<CaptureWindow> newWindow,
    std::optional<std::vector<std::shared_ptr<CaptureWindow>>> newExcludingWindows,
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> newApplications,
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> newExcludingApplications,
    std::optional<Rect> newCustomScreenFrame, std::optional<Rect> newWindowFrameOverride,
    std::optional<Rect> newCaptureRegion) {
  displayId = newDisplayId;
  window = std::move(newWindow);
  excludingWindows = std::move(newExcludingWindows);
  applications = std::move(newApplications);
  excludingApplications = std::move(newExcludingApplications);
  customScreenFrame = newCustomScreenFrame;
  windowFrameOverride = newWindowFrameOverride;
  captureRegion = newCaptureRegion;
}

std::optional<double> RecordingState::microphoneOffsetSeconds() const {
  const bool microphoneOn =
      microphoneWasEnabledForSession || (audioRecorder && audioRecorder->isRecordingEnabled());
  if (!microphoneOn || microphoneLostDuringRecording) return std::nullopt;
  const std::optional<double> firstFrame = videoFirstFrameHostTime();
  const std::optional<double> companionStart = companionTimelineStartMediaTime();
  if (!firstFrame || !companionStart) return std::nullopt;
  return *firstFrame - *companionStart;
}

RecordingState::LifecycleState RecordingState::lifecycle(
    std::optional<RecordingSession::Phase> phase) {
  using P = RecordingSession::Phase;
  if (!phase) return LifecycleState::idle;
  switch (*phase) {
    case P::preparing:
      return LifecycleState::preparing;
    case P::countdown:
      return LifecycleState::countdown;
    case P::recording:
    case P::paused:
      return LifecycleState::recording;
    case P::finishing:
      return LifecycleState::completing;
    case P::uploading:
    case P::kept:
    case P::done:
      return LifecycleState::idle;
  }
  return LifecycleState::idle;
}

std::optional<double> RecordingState::videoFirstFrameHostTime() const {
  std::lock_guard lock(stateLock_);
  return videoFirstFrameHostTime_;
}

void RecordingState::setVideoFirstFrameHostTime(std::optional<double> seconds) {
  std::lock_guard lock(stateLock_);
  videoFirstFrameHostTime_ = seconds;
}

std::optional<double> RecordingState::companionTimelineStartMediaTime() const {
  std::lock_guard lock(stateLock_);
  return companionTimelineStartMediaTime_;
}

void RecordingState::setCompanionTimelineStartMediaTime(std::optional<double> seconds) {
  std::lock_guard lock(stateLock_);
  companionTimelineStartMediaTime_ = seconds;
}

bool RecordingState::setCompanionTimelineStartMediaTimeIfUnset(double seconds) {
  std::lock_guard lock(stateLock_);
  if (companionTimelineStartMediaTime_) return false;
  companionTimelineStartMediaTime_ = seconds;
  return true;
}

bool RecordingState::preparationOverlayDismissedForCapture() const {
  std::lock_guard lock(stateLock_);
  return preparationOverlayDismissedForCapture_;
}

void RecordingState::setPreparationOverlayDismissedForCapture(bool dismissed) {
  std::lock_guard lock(stateLock_);
  preparationOverlayDismissedForCapture_ = dismissed;
}

std::optional<std::vector<std::uint8_t>> RecordingState::capturedThumbnailData() const {
  std::lock_guard lock(stateLock_);
  return capturedThumbnailData_;
}

void RecordingState::setCapturedThumbnailData(std::optional<std::vector<std::uint8_t>> jpeg) {
  std::lock_guard lock(stateLock_);
  capturedThumbnailData_ = std::move(jpeg);
}

void RecordingState::setUploadTargets(
    std::shared_ptr<const MultipartUploadHandle> mainVideo,
    std::shared_ptr<const MultipartUploadHandle> aiInferenceVideo,
    std::shared_ptr<const MultipartUploadHandle> cameraVideo,
    std::shared_ptr<const CompanionUploadUrls> companionUrls) {
  std::lock_guard lock(uploadTargetsLock_);
  mainVideoUpload = std::move(mainVideo);
  aiInferenceVideoUpload = std::move(aiInferenceVideo);
  cameraVideoUpload = std::move(cameraVideo);
  companionUploadUrls = std::move(companionUrls);
}

void RecordingState::clearUploadTargets(bool includingCamera) {
  std::lock_guard lock(uploadTargetsLock_);
  mainVideoUpload.reset();
  aiInferenceVideoUpload.reset();
  if (includingCamera) cameraVideoUpload.reset();
  companionUploadUrls.reset();
}

}  // namespace quendix
