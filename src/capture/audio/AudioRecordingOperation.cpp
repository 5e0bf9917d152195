#include "capture/audio/AudioRecordingOperation.h"

#include <optional>
#include <utility>

#include "capture/audio/AudioRecordingError.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingEvent.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"

namespace quendix {
namespace {

using Lifecycle = RecordingState::LifecycleState;

bool isPermissionDenied(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const AudioRecordingError& e) {
    return e.kind() == AudioRecordingError::Kind::permissionDenied;
  } catch (...) {
    return false;
  }
}

std::string flag(bool value) { return value ? "true" : "false"; }

constexpr double kWarmUpSeconds = 5;
constexpr double kArmSeconds = 2;
constexpr double kFirstSampleSeconds = 5;

}  // namespace

std::shared_ptr<AudioRecordingOperation> AudioRecordingOperation::create(Environment environment) {
  return std::shared_ptr<AudioRecordingOperation>(new AudioRecordingOperation(std::move(environment)));
}

AudioRecordingOperation::AudioRecordingOperation(Environment environment)
    : environment_(std::move(environment)) {}

std::shared_ptr<MicrophoneRecorder> AudioRecordingOperation::recorder() const {
  return std::dynamic_pointer_cast<MicrophoneRecorder>(environment_.state.audioRecorder);
}

bool AudioRecordingOperation::isMicrophoneEnabled() const {
  return RecordingPreferences(environment_.state.userDefaults, nullptr, std::nullopt)
      .isMicrophoneEnabled();
}

bool AudioRecordingOperation::isRecordingLive() const {
  return environment_.state.userDefaults.boolForKey(std::string(RecordingState::kIsRecordingKey)) ||
         RecordingState::lifecycle(environment_.center.currentPhase()) == Lifecycle::recording;
}

void AudioRecordingOperation::prepareForCapture() {
  RecordingState& state = environment_.state;
  const auto recordingId = state.userDefaults.stringForKey(std::string(RecordingState::kRecordingIdKey));
  if (!recordingId) {
    Logger::error("Cannot prepare audio recording: recordingId is nil");
    return;
  }
  if (state.audioRecorder) return;
  try {
    auto recorder = environment_.makeRecorder(*recordingId);
    recorder->setDelegate(weak_from_this());
    state.audioRecorder = recorder;
    if (!recorder->isRecordingEnabled()) {
      Logger::info("Audio recording is disabled - continuing without microphone capture");
      state.microphoneWasEnabledForSession = false;
      state.audioRecorder.reset();
      return;
    }
    recorder->prepareForRecording();
    recorder->warmUp(kWarmUpSeconds);
    state.microphoneWasEnabledForSession = true;
    Logger::info("Microphone recorder prepared and warming up (microphoneWasEnabledForSession=true)");
  } catch (...) {
    const auto error = std::current_exception();
    const std::string d = localizedDescription(error);
    Logger::error("Failed to prepare audio recording: " + d);
    state.audioRecorder.reset();
    if (!isMicrophoneEnabled()) {
      Logger::info("Audio prepare failed but microphone is disabled — continuing without mic");
      return;
    }
    const std::string reason = "Microphone could not be prepared: " + d;
    abortRecordingForMicrophoneFailure(reason, error, false);
    if (isPermissionDenied(error)) {
      throw RecordingManagerError::make(RecordingManagerError::Kind::permissionDenied);
    }
    throw RecordingManagerError::microphoneCaptureFailed(reason);
  }
}

void AudioRecordingOperation::armMicrophoneCapture() {
  RecordingState& state = environment_.state;
  if (state.microphoneCaptureDidFail) {
    Logger::error("Skipping armMicrophoneCapture — microphone already failed this session");
    throw RecordingManagerError::microphoneCaptureFailed("Microphone capture already failed this session");
  }
  auto recorder = this->recorder();
  if (!recorder || !recorder->isRecordingEnabled()) return;
  try {
    if (recorder->state() != AudioRecordingState::Case::recording) recorder->warmUp(kWarmUpSeconds);
  } catch (...) {
    const auto error = std::current_exception();
    const std::string d = localizedDescription(error);
    Logger::error("Failed to warm up microphone before arming (mic enabled): " + d);
    const std::string reason = "Microphone could not be started: " + d;
    abortRecordingForMicrophoneFailure(reason, error, false);
    throw RecordingManagerError::microphoneCaptureFailed(reason);
  }
  state.microphoneWasEnabledForSession = true;
  monitorFirstSampleIfNeeded(recorder, true);
}

void AudioRecordingOperation::ensureMicrophoneCaptureActive() {
  RecordingState& state = environment_.state;
  if (state.microphoneCaptureDidFail) {
    Logger::error("Skipping ensureMicrophoneCaptureActive — microphone already failed this session");
    return;
  }
  const auto recordingId = state.userDefaults.stringForKey(std::string(RecordingState::kRecordingIdKey));
  if (!recordingId) {
    Logger::error("Cannot start audio recording: recordingId is nil");
    return;
  }
  auto recorder = this->recorder();
  if (!state.audioRecorder) {
    try {
      recorder = environment_.makeRecorder(*recordingId);
      recorder->setDelegate(weak_from_this());
      state.audioRecorder = recorder;
      recorder->prepareForRecording();
    } catch (...) {
      const auto error = std::current_exception();
      const std::string d = localizedDescription(error);
      Logger::error("Failed to create audio recorder (mic path): " + d);
      state.audioRecorder.reset();
      if (isMicrophoneEnabled()) {
        abortRecordingForMicrophoneFailure("Microphone could not be started: " + d, error,
                                           isRecordingLive());
      } else {
        Logger::info(
            "Audio recorder create/prepare failed but microphone is disabled — continuing without mic");
      }
      return;
    }
  }
  if (!recorder || !recorder->isRecordingEnabled()) {
    Logger::info("Audio recording is disabled - continuing without microphone capture");
    return;
  }
  if (recorder->isArmed()) {
    monitorFirstSampleIfNeeded(recorder, false);
    return;
  }
  try {
    armMicrophoneCapture();
  } catch (...) {
    const auto error = std::current_exception();
    const std::string d = localizedDescription(error);
    Logger::error("ensureMicrophoneCaptureActive: arm failed — " + d +
                  ". Orchestrator will abort if still starting.");
    if (!isRecordingLive()) return;
    std::optional<RecordingManagerError> interruption;
    try {
      std::rethrow_exception(error);
    } catch (const RecordingManagerError& e) {
      interruption = e;
    } catch (...) {
      interruption = RecordingManagerError::microphoneCaptureFailed(d);
    }
    if (environment_.finishRecording) {
      Task<>::detached([finish = environment_.finishRecording, interruption = *interruption](std::stop_token) {
        finish(interruption);
      });
    }
  }
}

void AudioRecordingOperation::monitorFirstSampleIfNeeded(
    const std::shared_ptr<MicrophoneRecorder>& recorder, bool armIfNeeded) {
  if (!recorder->isRecordingEnabled()) return;
  std::int64_t generation = 0;
  {
    std::lock_guard lock(firstSampleMonitorLock_);
    generation = ++firstSampleMonitorGeneration_;
  }
  auto task = Task<>::detached([self = shared_from_this(), recorder, armIfNeeded, generation](std::stop_token) {
    self->runWatchdog(recorder, armIfNeeded, generation);
  });
  std::lock_guard lock(monitorsMutex_);
  monitors_.push_back(std::move(task));
}

bool AudioRecordingOperation::isCurrent(std::int64_t generation) const {
  std::lock_guard lock(firstSampleMonitorLock_);
  return firstSampleMonitorGeneration_ == generation;
}

void AudioRecordingOperation::runWatchdog(const std::shared_ptr<MicrophoneRecorder>& recorder,
                                          bool armIfNeeded, std::int64_t generation) {
  const std::string g = std::to_string(generation);
  const auto activelyRecording = [&] {
    return flag(recorder->state() == AudioRecordingState::Case::recording);
  };
  if (armIfNeeded) {
    const bool armed = armRecorderForMonitoring(*recorder);
    if (!isCurrent(generation)) {
      Logger::info("Ignoring stale first-sample monitor after arm (generation " + g + ")");
      return;
    }
    if (!armed) {
      Logger::error("Microphone armAndWait failed — aborting immediately (generation " + g +
                    ", micEnabled=true, activelyRecording=" + activelyRecording() +
                    ", capturingToFile=" + flag(recorder->isArmed()) + ")");
      abortRecordingForMicrophoneFailure("Microphone could not be armed for capture", nullptr, true);
      return;
    }
    if (!recorder->isArmed()) {
      Logger::error("Microphone arm did not become active before first-sample monitor (generation " + g +
                    ", micEnabled=true, activelyRecording=" + activelyRecording() + ")");
      abortRecordingForMicrophoneFailure("Microphone could not be armed for capture", nullptr, true);
      return;
    }
  }
  const bool written = recorder->waitForFirstSample(kFirstSampleSeconds);
  const bool current = isCurrent(generation);
  if (written) {
    if (current) {
      Logger::success("Microphone first sample written");
    } else {
      Logger::info("Ignoring stale first-sample success (generation " + g + ")");
    }
    return;
  }
  if (!current) {
    Logger::info("Ignoring stale first-sample timeout (generation " + g + ")");
    return;
  }
  Logger::error("Microphone capture armed but first sample was not written within 5s (generation " + g +
                ", capturingToFile=" + flag(recorder->isArmed()) +
                ", activelyRecording=" + activelyRecording() + ")");
  abortRecordingForMicrophoneFailure(
      "Microphone was armed but no audio sample was captured within 5 seconds", nullptr, true);
}

bool AudioRecordingOperation::armRecorderForMonitoring(MicrophoneRecorder& recorder) {
  const bool ok = recorder.armAndWait(kArmSeconds);
  if (!ok) {
    Logger::error("armAndWait failed before first-sample monitor (capturingToFile=" +
                  flag(recorder.isArmed()) + ", activelyRecording=" +
                  flag(recorder.state() == AudioRecordingState::Case::recording) + ")");
  }
  return ok;
}

void AudioRecordingOperation::restartRecording() {
  Logger::info("Restarting audio recording");
  auto recorder = this->recorder();
  if (!recorder) {
    Logger::info("No audio recorder to restart - audio recording was not started");
    return;
  }
  if (!recorder->isRecordingEnabled()) {
    Logger::info("Audio recording is disabled - skipping audio restart");
    return;
  }
  Clock::current().sleepFor(std::chrono::milliseconds(50));
  try {
    recorder->restart();
  } catch (...) {
    const auto error = std::current_exception();
    const std::string d = localizedDescription(error);
    Logger::error("Failed to restart audio recording (mic enabled): " + d);
    const std::string reason = "Microphone could not be restarted: " + d;
    abortRecordingForMicrophoneFailure(reason, error, false);
    throw RecordingManagerError::microphoneCaptureFailed(reason);
  }
  monitorFirstSampleIfNeeded(recorder, false);
  Logger::success("Audio recording successfully restarted");
}

void AudioRecordingOperation::pauseRecording(std::optional<double> pausedAtHostSeconds) {
  Logger::info("Pausing audio recording");
  if (environment_.state.microphoneLostDuringRecording) return;
  auto recorder = this->recorder();
  if (recorder && recorder->isRecordingEnabled()) {
    recorder->pause(pausedAtHostSeconds);
    Logger::info("Audio recording pause requested");
  } else {
    Logger::info("No audio recording to pause or audio recording is disabled");
  }
}

void AudioRecordingOperation::resumeRecording(std::optional<double> pausedSeconds) {
  Logger::info("Resuming audio recording");
  if (environment_.state.microphoneLostDuringRecording) {
    Logger::info("Microphone was lost during this recording — nothing to resume");
    return;
  }
  auto recorder = this->recorder();
  if (!recorder) {
    Logger::info("No audio recorder to resume - audio recording was not started");
    return;
  }
  if (!recorder->isRecordingEnabled()) {
    Logger::info("Audio recording is disabled - skipping audio resume");
    return;
  }
  try {
    recorder->resume(pausedSeconds);
  } catch (...) {
    const std::string d = localizedDescription(std::current_exception());
    Logger::error("Failed to resume audio recording (mic enabled): " + d);
    environment_.state.microphoneCaptureDidFail = true;
    throw RecordingManagerError::microphoneCaptureFailed("Microphone could not be resumed: " + d);
  }
  Logger::success("Audio recording successfully resumed");
}

void AudioRecordingOperation::abortRecordingForMicrophoneFailure(const std::string& reason,
                                                                 std::exception_ptr underlyingError,
                                                                 bool presentErrorToUser) {
  RecordingState& state = environment_.state;
  UserDefaults& defaults = state.userDefaults;
  const auto recordingIdText = [&] {
    return defaults.stringForKey(std::string(RecordingState::kRecordingIdKey)).value_or("nil");
  };
  const auto isRecording = [&] { return defaults.boolForKey(std::string(RecordingState::kIsRecordingKey)); };
  const Lifecycle lifecycle = RecordingState::lifecycle(environment_.center.currentPhase());
  if (lifecycle == Lifecycle::completing) {
    state.microphoneCaptureDidFail = true;
    Logger::error("Microphone capture failed during " + std::string(rawValue(lifecycle)) +
                  " — skipping showError/temp wipe. reason=" + reason + " recordingId=" + recordingIdText());
    return;
  }
  if (lifecycle == Lifecycle::idle && !isRecording()) {
    Logger::error("Microphone capture failed but recording is already idle — skipping duplicate abort. reason=" +
                  reason);
    return;
  }
  if (state.microphoneCaptureDidFail.exchange(true)) {
    Logger::error("Microphone capture already failed this session — skipping duplicate abort. reason=" + reason);
    return;
  }
  std::string line = "ABORTING recording — microphone capture failed. reason=" + reason;
  if (underlyingError) line += " underlying=" + localizedDescription(underlyingError);
  line += " lifecycle=" + std::string(rawValue(RecordingState::lifecycle(environment_.center.currentPhase()))) +
          " isRecording=" + flag(isRecording()) + " recordingId=" + recordingIdText() +
          " presentUI=" + flag(presentErrorToUser);
  Logger::error(line);
  if (!presentErrorToUser) {
    Logger::info("Microphone failure flagged for orchestrator (no Alert yet). reason=" + reason);
    return;
  }
  if (!isRecording() && RecordingState::lifecycle(environment_.center.currentPhase()) != Lifecycle::recording) {
    Logger::info("Microphone failure before recording went live — flag set; start orchestrator must throw. reason=" +
                 reason);
    return;
  }
  state.microphoneLostDuringRecording = true;
  Logger::error("Microphone lost mid-recording — continuing without it. reason=" + reason);
  Logger::metric("recording.track_lost", 1, {{"track", "microphone"}});
  environment_.center.emit(RecordingEvent::trackLost(RecordingEvent::Track::microphone));
}

void AudioRecordingOperation::audioRecorderDidFail(MicrophoneRecorder&, std::exception_ptr error) {
  const std::string d = localizedDescription(error);
  Logger::error("Microphone capture reported a failure (mic enabled): " + d);
  abortRecordingForMicrophoneFailure("Microphone capture failed during recording: " + d, error, true);
}

std::int64_t AudioRecordingOperation::firstSampleMonitorGeneration() const {
  std::lock_guard lock(firstSampleMonitorLock_);
  return firstSampleMonitorGeneration_;
}

void AudioRecordingOperation::waitForMonitors() {
  std::vector<Task<>> monitors;
  {
    std::lock_guard lock(monitorsMutex_);
    monitors.swap(monitors_);
  }
  for (auto& monitor : monitors) monitor.value();
}

}  // namespace quendix
