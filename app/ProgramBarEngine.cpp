#include "ProgramBarEngine.h"

#include <filesystem>
#include <system_error>

#include "ProgramSession.h"
#include "Services/Recording/RecordingManager.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "capture/camera/DeviceRecordingOperation.h"
#include "capture/screen/ScreenCaptureRecorder.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Task.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "upload/jobs/UploadCardController.h"

namespace quendix::hud {

namespace {

using Done = RecordingBarController::Engine::Done;

std::function<void(Done)> managerCall(app::ProgramSession& session,
                                      void (RecordingManager::*call)()) {
  return [&session, call](Done done) {
    session.run([call, done = std::move(done)](RecordingManager& manager) {
      (manager.*call)();
      if (done) DispatchQueue::main().async(done);
    });
  };
}

}  // namespace

RecordingBarController::Engine programBarEngine(
    app::ProgramSession& session, std::shared_ptr<const RecordingPreferences> preferences) {
  RecordingBarController::Engine engine;
  engine.completeRecording = managerCall(session, &RecordingManager::completeRecording);
  engine.pauseRecording = managerCall(session, &RecordingManager::pauseRecording);
  engine.resumeRecording = managerCall(session, &RecordingManager::resumeRecording);
  engine.cancelRecording = managerCall(session, &RecordingManager::cancelRecording);
  engine.restartRecording = managerCall(session, &RecordingManager::restartRecording);

  RecordingState* const state = &session.state;
  const std::shared_ptr<RecordingSessionCenter> sessions = session.sessions;
  engine.recordedDisplayId = [state] { return state->displayId; };
  engine.isDeviceRecording = [state] { return state->deviceRecording != nullptr; };
  engine.deviceName = [state]() -> std::optional<std::string> {
    auto device = state->deviceRecording;
    if (!device) return std::nullopt;
    return device->device().name;
  };
  engine.microphoneLostDuringRecording = [state] {
    return state->microphoneLostDuringRecording.load();
  };
  engine.isMicrophoneEnabled = [preferences] { return preferences->isMicrophoneEnabled(); };
  engine.isCameraEnabled = [preferences] { return preferences->isCameraEnabled(); };
  engine.recordedSeconds = [state] {
    if (auto screen = state->screenCaptureRecorder) return screen->recordedDuration();
    if (auto device = state->deviceRecording) {
      if (auto recorder = device->recorder()) return recorder->recordedDuration();
    }
    return 0.0;
  };
  engine.lifecycle = [sessions] {
    switch (RecordingState::lifecycle(sessions->currentPhase())) {
      case RecordingState::LifecycleState::idle:
        return RecordingLifecycle::idle;
      case RecordingState::LifecycleState::preparing:
        return RecordingLifecycle::preparing;
      case RecordingState::LifecycleState::countdown:
        return RecordingLifecycle::countdown;
      case RecordingState::LifecycleState::recording:
        return RecordingLifecycle::recording;
      case RecordingState::LifecycleState::completing:
        return RecordingLifecycle::completing;
    }
    return RecordingLifecycle::idle;
  };
  engine.freeDiskSpace = []() -> std::optional<std::int64_t> {
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    if (error) return std::nullopt;
    const auto space = std::filesystem::space(folder, error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(space.available);
  };
  engine.microphonePeak = [] { return microphonePeakLevel.load(); };
  return engine;
}

RecordingBarController::Engine programBarEngine(
    app::ProgramSession& session, std::shared_ptr<const RecordingPreferences> preferences,
    std::shared_ptr<UploadCardController> cards) {
  auto engine = programBarEngine(session, std::move(preferences));
  engine.setStoppedForLowDisk = [cards] { cards->setStoppedForLowDisk(); };
  engine.clearStoppedForLowDisk = [cards] { cards->clearStoppedForLowDisk(); };
  return engine;
}

}  // namespace quendix::hud
