#include "Services/Recording/RecordingResourceManager.h"

#include <utility>

#include "Services/Recording/ScreenRecordingOperation.h"
#include "capture/camera/CameraRecorder.h"
#include "capture/screen/ScreenCaptureRecorder.h"
#include "foundation/NeverDestroyed.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_session/RecordingState.h"
#include "upload/multipart/LiveMultipartUploadSession.h"

namespace quendix {

namespace {

// Never destroyed: queue threads may still read these while the process
// exits.
const NeverDestroyed<std::string> kRecordingIdKey(RecordingState::kRecordingIdKey);
const NeverDestroyed<std::string> kIsRecordingKey(RecordingState::kIsRecordingKey);

}  // namespace

RecordingResourceManager::RecordingResourceManager(Neighbours neighbours)
    : neighbours_(std::move(neighbours)) {}

void RecordingResourceManager::cleanupRecordingResources(bool cleanupTempFiles) {
  if (cleanupInProgress_.exchange(true)) {
    Logger::warning("cleanupRecordingResources called while cleanup is in progress, skipping");
    return;
  }
  auto& state = neighbours_.state();
  if (cleanupTempFiles) {
    for (auto* live : {&state.mainVideoLiveUploadSession, &state.aiInferenceLiveUploadSession}) {
      if (*live) (*live)->cancelPolling();
      live->reset();
    }
  }
  neighbours_.disableProtections();
  const auto recordingId = state.userDefaults.stringForKey(kRecordingIdKey);
  if (cleanupTempFiles && recordingId) neighbours_.cleanupTempFiles(*recordingId);
  state.screenCaptureRecorder.reset();
  state.audioRecorder.reset();
  if (cleanupTempFiles) {
    state.userDefaults.set(kIsRecordingKey, false);
    state.currentTeamId.reset();
    state.capturedRawEvents.reset();
    state.setCapturedThumbnailData(std::nullopt);
    state.aiInferenceVideoUrl.reset();
    state.clearUploadTargets(/*includingCamera=*/false);
    state.userDefaults.removeObject(kRecordingIdKey);
    state.storedViewportDimensions.reset();
  }
  state.displayId.reset();
  state.window.reset();
  state.applications.reset();
  state.excludingWindows.reset();
  state.excludingApplications.reset();
  state.customScreenFrame.reset();
  state.videoStartTimestamp.reset();
  state.setCompanionTimelineStartMediaTime(std::nullopt);
  cleanupInProgress_.store(false);
}

void RecordingResourceManager::hideLiveRecordingUI() {
  performOn(DispatchQueue::main(), [this] {
    if (neighbours_.removeLiveRecordingControls) neighbours_.removeLiveRecordingControls();
    neighbours_.clearLiveRecordingUIFlag();
  });
}

void RecordingResourceManager::forceCleanupWithCancellation() {
  if (cleanupInProgress_.load()) {
    Logger::warning("forceCleanupWithCancellation called while cleanup is in progress");
  }
  cleanupQueue_.sync([this] { forceCleanupWithCancellationLocked(); });
}

void RecordingResourceManager::forceCleanupWithCancellationLocked() {
  auto& state = neighbours_.state();
  neighbours_.forceDisableProtections();
  if (const auto recordingId = state.userDefaults.stringForKey(kRecordingIdKey)) {
    neighbours_.cleanupTempFiles(*recordingId);
  }
  if (state.audioRecorder) {
    Logger::info("Cancelling audio recorder for forced cleanup");
    neighbours_.cancelAudioRecorder(*state.audioRecorder);
  }
  if (state.screenCaptureRecorder) {
    Logger::info("Cancelling screen recorder for forced cleanup");
    state.screenCaptureRecorder->cancel();
  }
  neighbours_.cancelAIInferenceRecorder();
  if (state.cameraRecorder) {
    neighbours_.cancelCameraRecorder(*state.cameraRecorder);
    state.cameraRecorder.reset();
  }
  cleanupRecordingResources(true);
  neighbours_.clearLiveRecordingUIFlag();
}

}  // namespace quendix
