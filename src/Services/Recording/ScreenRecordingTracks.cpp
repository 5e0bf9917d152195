#include "Services/Recording/ScreenRecordingTracks.h"

#include <mutex>
#include <vector>

#include "Services/Recording/RecordingManager.h"
#include "capture/audio/AudioRecordingOperation.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "capture/audio/SystemAudioRecorder.h"
#include "capture/camera/CameraRecordingOperation.h"
#include "capture/camera/DeviceCaptureRecorder.h"
#include "capture/camera/DeviceRecordingOperation.h"
#include "capture/screen/AIInferenceVideoRecorder.h"
#include "capture/screen/QuendixWindowExclusionHelper.h"
#include "events/RecordingEventManager.h"
#include "foundation/Task.h"
#include "logging/Logger.h"
#include "recording_session/RecordingState.h"
#include "upload/multipart/LiveMultipartUploadSession.h"

namespace quendix {

ScreenRecordingTracks::ScreenRecordingTracks(Environment environment)
    : env_(std::move(environment)) {}

void ScreenRecordingTracks::prepareMicrophone() {
  if (env_.microphone) env_.microphone->prepareForCapture();
}

void ScreenRecordingTracks::armMicrophone() {
  if (env_.microphone) env_.microphone->armMicrophoneCapture();
}

void ScreenRecordingTracks::cancelMicrophoneRecorder() {
  if (auto recorder = std::dynamic_pointer_cast<MicrophoneRecorder>(env_.state.audioRecorder)) {
    recorder->cancel();
  }
}

void ScreenRecordingTracks::prepareSystemAudio() {
  if (env_.prepareSystemAudio) {
    env_.prepareSystemAudio();
  } else {
    Logger::warning("No sound server: this recording has no system audio");
  }
}

void ScreenRecordingTracks::cancelSystemAudio() {
  if (auto recorder = env_.state.systemAudioRecorder) recorder->cancel();
  env_.state.systemAudioRecorder.reset();
}

void ScreenRecordingTracks::installLiveRecordingUI() {
  env_.screen.installLiveRecordingUIIfNeeded();
}

void ScreenRecordingTracks::clearLiveRecordingUIFlag() {
  ScreenRecordingOperation::clearLiveRecordingUIFlag();
}

void ScreenRecordingTracks::initializeScreenCapture() {
  env_.screen.initializeScreenCaptureRecorder();
}

void ScreenRecordingTracks::pauseScreen() {
  env_.screen.pauseRecording();
}

void ScreenRecordingTracks::resumeScreen() {
  env_.screen.resumeRecording();
}

void ScreenRecordingTracks::restartScreen() {
  env_.screen.restartRecording();
}

void ScreenRecordingTracks::resumeScreenAfterSystemStop() {
  if (auto recorder = env_.state.screenCaptureRecorder) recorder->resumeAfterSystemStop();
}

bool ScreenRecordingTracks::hasScreenRecorder() {
  return env_.state.screenCaptureRecorder != nullptr;
}

double ScreenRecordingTracks::recordedDuration() {
  const auto recorder = env_.state.screenCaptureRecorder;
  return recorder ? recorder->recordedDuration() : 0;
}

std::optional<double> ScreenRecordingTracks::videoStartTimestamp() {
  const auto recorder = env_.state.screenCaptureRecorder;
  return recorder ? recorder->videoStartTimestamp() : std::nullopt;
}

RecordingTracks::CompletedFiles ScreenRecordingTracks::completeScreen() {
  env_.screen.waitForBackgroundWork();
  return env_.screen.completeScreenRecording(env_.state.screenCaptureRecorder);
}

void ScreenRecordingTracks::attachMainVideoLiveUpload() {
  const auto recorder = env_.state.screenCaptureRecorder;
  if (!recorder) return;
  env_.screen.startMainVideoLiveUploadIfNeeded(*recorder);
  if (env_.state.mainVideoLiveUploadSession) {
    Logger::info("MainVideoLiveMultipart: live session attached after recording restart");
  }
}

void ScreenRecordingTracks::prepareEvents() {
  env_.events.prepareForNewRecording();
}

// The events and the companion video cut the screen recorder's measure of
// the pause, taken once when it paused and resumed.
namespace {
std::optional<double> pauseStart(const RecordingState& state) {
  const auto recorder = state.screenCaptureRecorder;
  return recorder ? recorder->pauseStartHostSeconds() : std::nullopt;
}
std::optional<double> pauseSpan(const RecordingState& state) {
  const auto recorder = state.screenCaptureRecorder;
  return recorder ? recorder->lastPauseSeconds() : std::nullopt;
}
}  // namespace

void ScreenRecordingTracks::pauseEvents() {
  env_.events.pauseEventTracking(pauseStart(env_.state));
}

void ScreenRecordingTracks::resumeEvents() {
  env_.events.resumeEventTracking(pauseSpan(env_.state));
}

std::vector<TrackedEventData> ScreenRecordingTracks::captureEvents() {
  return env_.events.captureEventsData().value();
}

void ScreenRecordingTracks::stopEvents() {
  env_.events.stopEventTracking();
}

void ScreenRecordingTracks::cancelEvents() {
  env_.events.cancelEventTracking();
}

void ScreenRecordingTracks::pauseAIInference() {
  if (env_.aiRecorder) env_.aiRecorder->pause(pauseStart(env_.state));
}

void ScreenRecordingTracks::resumeAIInference() {
  if (env_.aiRecorder) env_.aiRecorder->resume(pauseSpan(env_.state));
}

std::optional<std::filesystem::path> ScreenRecordingTracks::finishAIInference() {
  if (!env_.aiRecorder) return std::nullopt;
  env_.aiRecorder->stopCapture();
  return env_.aiRecorder->finishWriting();
}

void ScreenRecordingTracks::cancelAIInference() {
  if (env_.aiRecorder) env_.aiRecorder->cancel();
}

void ScreenRecordingTracks::cancelCamera() {
  if (env_.camera) env_.camera->cancelRecording();
}

bool ScreenRecordingTracks::hasDeviceRecording() {
  return env_.state.deviceRecording != nullptr;
}

void ScreenRecordingTracks::pauseDevice() {
  if (auto device = env_.state.deviceRecording) device->recorder()->pause();
}

void ScreenRecordingTracks::resumeDevice() {
  if (auto device = env_.state.deviceRecording) device->recorder()->resume();
}

void ScreenRecordingTracks::cancelDevice() {
  if (auto device = env_.state.deviceRecording) {
    device->endObserving();
    device->recorder()->cancel();
  }
}

double ScreenRecordingTracks::deviceRecordedDuration() {
  const auto device = env_.state.deviceRecording;
  return device ? device->recorder()->recordedDuration() : 0;
}

RecordingTracks::CompletedFiles ScreenRecordingTracks::completeDevice() {
  const auto device = env_.state.deviceRecording;
  if (!device) throw RecordingManagerError::make(RecordingManagerError::Kind::recorderNotInitialized);
  auto result = device->complete();
  return CompletedFiles{std::move(result.videoURL), std::move(result.spokenAudioURL),
                        std::move(result.microphoneAudioURL), std::move(result.problems)};
}

void ScreenRecordingTracks::pauseMicrophone() {
  if (env_.microphone) env_.microphone->pauseRecording();
}

void ScreenRecordingTracks::resumeMicrophone() {
  if (env_.microphone) env_.microphone->resumeRecording();
}

bool ScreenRecordingTracks::isDisplayOnline(std::uint32_t displayId) {
  return env_.isDisplayOnline ? env_.isDisplayOnline(displayId) : true;
}

std::vector<std::shared_ptr<CaptureWindow>> ScreenRecordingTracks::resolveExcludedWindows(
    const std::vector<std::uint32_t>& windowNumbers) {
  if (!env_.exclusion) return {};
  return env_.exclusion->resolveExcludedWindows(windowNumbers);
}

// ---------------------------------------------------------------------------

struct RecordingManagerCompanions::Entries {
  std::mutex mutex;
  std::vector<Task<>> tasks;
};

RecordingManagerCompanions::RecordingManagerCompanions(
    std::function<RecordingManager&()> manager, RecordingState& state,
    std::shared_ptr<AudioRecordingOperation> microphone)
    : manager_(std::move(manager)),
      state_(state),
      microphone_(std::move(microphone)),
      entries_(std::make_unique<Entries>()) {}

RecordingManagerCompanions::~RecordingManagerCompanions() {
  waitForEntries();
}

void RecordingManagerCompanions::enter(std::function<void()> body) {
  auto task = Task<>::detached([body = std::move(body)](std::stop_token) { body(); });
  std::lock_guard lock(entries_->mutex);
  entries_->tasks.push_back(std::move(task));
}

void RecordingManagerCompanions::waitForEntries() {
  for (;;) {
    std::vector<Task<>> tasks;
    {
      std::lock_guard lock(entries_->mutex);
      tasks.swap(entries_->tasks);
    }
    if (tasks.empty()) return;
    for (auto& task : tasks) task.value();
  }
}

void RecordingManagerCompanions::forceCleanupWithCancellation() {
  manager_().forceCleanupWithCancellation();
}

void RecordingManagerCompanions::finishRecording(const RecordingManagerError& interruption) {
  enter([this, error = std::make_exception_ptr(interruption)] {
    manager_().finishRecording(error);
  });
}

void RecordingManagerCompanions::handleCaptureStopped(const MediaError& error,
                                                      std::optional<std::uint32_t> displayId) {
  enter([this, e = std::make_exception_ptr(error), displayId] {
    manager_().handleCaptureStopped(e, displayId);
  });
}

void RecordingManagerCompanions::ensureMicrophoneCaptureActive() {
  if (microphone_) microphone_->ensureMicrophoneCaptureActive();
}

void RecordingManagerCompanions::pauseMicrophone(std::optional<double> pausedAtHostSeconds) {
  if (microphone_) microphone_->pauseRecording(pausedAtHostSeconds);
}

void RecordingManagerCompanions::resumeMicrophone(std::optional<double> pausedSeconds) {
  if (microphone_) microphone_->resumeRecording(pausedSeconds);
}

void RecordingManagerCompanions::restartMicrophone() {
  if (microphone_) microphone_->restartRecording();
}

bool RecordingManagerCompanions::hasMicrophoneRecorder() {
  return state_.audioRecorder != nullptr;
}

bool RecordingManagerCompanions::microphoneRecordingEnabled() {
  return state_.audioRecorder && state_.audioRecorder->isRecordingEnabled();
}

void RecordingManagerCompanions::prepareMicrophoneForCompletion() {
  if (auto recorder = std::dynamic_pointer_cast<MicrophoneRecorder>(state_.audioRecorder)) {
    recorder->prepareForCompletion();
  }
}

std::optional<ScreenRecordingCompanions::MicrophoneFiles>
RecordingManagerCompanions::completeMicrophone() {
  auto recorder = std::dynamic_pointer_cast<MicrophoneRecorder>(state_.audioRecorder);
  if (!recorder) return std::nullopt;
  const auto urls = recorder->complete();
  if (!urls) return std::nullopt;
  return MicrophoneFiles{urls->spokenURL, urls->microphoneURL};
}

}  // namespace quendix
