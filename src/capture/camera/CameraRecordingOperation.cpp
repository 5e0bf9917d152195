#include "capture/camera/CameraRecordingOperation.h"

#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_session/RecordingState.h"

namespace quendix {

constexpr Logger::Component kCameraOperationLog{"CAMERA_OPERATION"};

std::shared_ptr<CameraRecordingOperation> CameraRecordingOperation::make(Environment environment) {
  return std::shared_ptr<CameraRecordingOperation>(new CameraRecordingOperation(std::move(environment)));
}

CameraRecordingOperation::CameraRecordingOperation(Environment environment)
    : environment_(std::move(environment)) {}

void CameraRecordingOperation::startCameraRecordingBeforeAudio() {
  auto& state = *environment_.state;
  const auto recordingId =
      state.userDefaults.stringForKey(std::string(RecordingState::kRecordingIdKey));
  if (!recordingId) {
    Logger::error("Cannot start camera recording: recordingId is nil");
    return;
  }
  if (state.cameraRecorder) {
    Logger::info("Camera recording already started — skipping duplicate start");
    return;
  }
  auto recorder = environment_.makeRecorder(*recordingId);
  state.cameraRecorder = recorder;
  if (!recorder->isRecordingEnabled()) {
    Logger::info("Camera recording disabled — continuing without webcam");
    state.cameraRecorder.reset();
    return;
  }
  recorder->setDelegate(weak_from_this());
  try {
    recorder->startRecording();
  } catch (const std::exception& e) {
    Logger::error(std::string("Failed to start camera recording: ") + e.what());
    state.cameraRecorder.reset();
    return;
  }
  if (!recorder->waitForFirstFrame(kFirstFrameTimeout)) {
    Logger::warning("Camera recording started but first frame was not written within 3s");
  }
  if (environment_.startCameraVideoLiveUploadIfNeeded) environment_.startCameraVideoLiveUploadIfNeeded();
  Logger::success("Camera recording started");
}

void CameraRecordingOperation::restartRecordingAndWaitForFirstFrame() {
  auto& state = *environment_.state;
  if (auto recorder = state.cameraRecorder) {
    try {
      recorder->restartRecording();
    } catch (const std::exception& e) {
      Logger::warning(std::string("Camera restart failed: ") + e.what());
      return;
    }
  }
  if (auto recorder = state.cameraRecorder) {
    if (!recorder->waitForFirstFrame(kFirstFrameTimeout)) {
      Logger::warning("Camera restart completed but first frame was not written within 3s");
    }
  }
  if (environment_.startCameraVideoLiveUploadIfNeeded) environment_.startCameraVideoLiveUploadIfNeeded();
}

void CameraRecordingOperation::cancelRecording() {
  auto& state = *environment_.state;
  if (auto recorder = state.cameraRecorder) recorder->cancelRecording();
  if (environment_.hideCameraPreview) DispatchQueue::main().async(environment_.hideCameraPreview);
  state.cameraRecorder.reset();
}

void CameraRecordingOperation::cameraRecorderDidStartRecording(CameraRecorder&) {
  kCameraOperationLog.info("Recorder reported start");
}

void CameraRecordingOperation::cameraRecorderDidStopRecording(CameraRecorder&) {
  kCameraOperationLog.info("Recorder reported stop");
}

void CameraRecordingOperation::cameraRecorderDidFail(CameraRecorder&, std::exception_ptr error) {
  kCameraOperationLog.error("Camera failed mid-recording (screen/mic continue): " +
                            localizedDescription(error));
  const auto phase = environment_.currentPhase ? environment_.currentPhase() : std::nullopt;
  if (RecordingState::lifecycle(phase) != RecordingState::LifecycleState::recording) return;
  Logger::metric("recording.track_lost", 1, {{"track", "camera"}});
  if (environment_.emit) environment_.emit(RecordingEvent::trackLost(RecordingEvent::Track::camera));
}

}  // namespace quendix
