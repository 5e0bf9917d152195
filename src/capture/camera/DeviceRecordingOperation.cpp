#include "capture/camera/DeviceRecordingOperation.h"

#include <unistd.h>

#include "capture/camera/DeviceCaptureContract.h"
#include "foundation/Error.h"
#include "foundation/NeverDestroyed.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"
#include "recording_session/RecordingManagerError.h"
#include "recording_session/RecordingState.h"

namespace quendix {
namespace {

constexpr Logger::Component kDeviceCaptureLog{"DEVICE_CAPTURE"};

// Never destroyed: queue threads may still read these while the process
// exits.
const NeverDestroyed<std::string> kRecordingIdKey(RecordingState::kRecordingIdKey);
const NeverDestroyed<std::string> kIsRecordingKey(RecordingState::kIsRecordingKey);

bool isRecordingFlag(RecordingState& state) {
  return state.userDefaults.boolForKey(kIsRecordingKey);
}

void cleanUpAfterFailedStart(DeviceRecordingServices& s) {
  auto& state = *s.state;
  if (s.cancelMicrophone) s.cancelMicrophone();
  state.audioRecorder.reset();
  if (s.cancelMainVideoLiveUpload) s.cancelMainVideoLiveUpload();
  state.mainVideoLiveUploadSession.reset();
  const auto recordingId = state.userDefaults.stringForKey(kRecordingIdKey);
  if (state.currentTeamId && recordingId) {
    try {
      s.cancelStartedRecording(*state.currentTeamId);
    } catch (const std::exception&) {
      // The service forgets unfinished recordings on its own.
    }
    if (s.clearHandOff) s.clearHandOff();
  }
  if (recordingId && s.cleanupTempFiles) s.cleanupTempFiles(*recordingId);
  if (s.disableProtections) s.disableProtections();
  state.resetState();
}

}  // namespace

DeviceRecordingSession::DeviceRecordingSession(DeviceCaptureDevice device,
                                               std::shared_ptr<DeviceCaptureRecorder> recorder,
                                               std::shared_ptr<DeviceRecordingServices> services)
    : device_(std::move(device)), recorder_(std::move(recorder)), services_(std::move(services)) {}

DeviceRecordingSession::~DeviceRecordingSession() { endObserving(); }

void DeviceRecordingSession::beginObserving() {
  std::weak_ptr<DeviceRecordingServices> services = services_;
  recorder_->setOnInterruption([services](const DeviceCaptureError& error) {
    auto s = services.lock();
    if (!s || !s->finishRecording) return;
    Task<>::detached([s, error](std::stop_token) { s->finishRecording(error); });
  });
  if (services_->observeSleep) {
    sleepObserver_ = services_->observeSleep([services] {
      kDeviceCaptureLog.warning("The computer is going to sleep — finishing the device recording");
      auto s = services.lock();
      if (!s || !s->finishRecording) return;
      Task<>::detached([s](std::stop_token) {
        s->finishRecording(DeviceCaptureError(DeviceCaptureError::Kind::computerWentToSleep));
      });
    });
  }
}

void DeviceRecordingSession::endObserving() {
  recorder_->setOnInterruption(nullptr);
  sleepObserver_.reset();
}

DeviceRecordingSession::Result DeviceRecordingSession::complete() {
  auto& s = *services_;
  auto& state = *s.state;
  endObserving();
  const bool held = s.microphoneHeld && s.microphoneHeld();
  const bool microphoneOn =
      state.microphoneWasEnabledForSession || (held && s.microphoneEnabled && s.microphoneEnabled());
  if (held && s.microphonePrepareForCompletion) {
    try {
      s.microphonePrepareForCompletion();
    } catch (const std::exception& e) {
      kDeviceCaptureLog.error(
          std::string("Microphone prepareForCompletion failed — trying to salvage: ") + e.what());
    }
  }
  const auto output = recorder_->finish();

  Result result;
  result.videoURL = output.videoURL;
  result.problems = output.problems;
  if (held && s.microphoneComplete) {
    try {
      if (auto tracks = s.microphoneComplete()) {
        result.spokenAudioURL = tracks->spoken;
        result.microphoneAudioURL = tracks->microphone;
      }
    } catch (const std::exception& e) {
      kDeviceCaptureLog.error(std::string("Microphone audio could not be finalized: ") + e.what());
    }
  }
  std::error_code ec;
  if (microphoneOn &&
      (!result.microphoneAudioURL || !std::filesystem::exists(*result.microphoneAudioURL, ec))) {
    result.spokenAudioURL.reset();
    result.microphoneAudioURL.reset();
    state.microphoneWasEnabledForSession = false;
    result.problems.push_back(
        "The microphone audio couldn\u2019t be saved, so this recording has no narration.");
  }
  state.audioRecorder.reset();
  state.systemAudioUrl = output.deviceAudioURL;

  const auto recordingId = state.userDefaults.stringForKey(kRecordingIdKey);
  const auto& stats = output.stats;
  if (recordingId && stats.canvas) {
    const auto shape = stats.firstFrameSize ? *stats.firstFrameSize : *stats.canvas;
    state.deviceCaptureComplete = RecordingState::DeviceCaptureComplete{
        *recordingId, device_capture_contract::completionParameters(
                          device_.kind, shape.width > shape.height, stats.orientationChanges,
                          output.deviceAudioURL.has_value(), stats.canvas->width,
                          stats.canvas->height)};
  }
  state.deviceRecording.reset();
  kDeviceCaptureLog.info(
      "Completed: video=" + output.videoURL.filename().string() + " deviceAudio=" +
      (output.deviceAudioURL ? output.deviceAudioURL->filename().string() : "none") + " mic=" +
      (result.microphoneAudioURL ? result.microphoneAudioURL->filename().string() : "none") +
      " problems=" + std::to_string(result.problems.size()) + " " + stats.description());
  return result;
}

std::vector<std::string> DeviceRecordingServices::missing() const {
  return PortCheck()
      .require(state, "state")
      .require(center, "center")
      .require(discovery, "discovery")
      .require(captureSessions, "captureSessions")
      .require(recorderEnvironment.writerFactory, "recorderEnvironment.writerFactory")
      .require(recorderEnvironment.audioFiles, "recorderEnvironment.audioFiles")
      .require(onMain, "onMain")
      .require(createTempFile, "createTempFile")
      .require(cleanupTempFiles, "cleanupTempFiles")
      .require(writeSessionMarker, "writeSessionMarker")
      .require(signedInUserId, "signedInUserId")
      .require(beginRecordingType, "beginRecordingType")
      .require(handOffTeamId, "handOffTeamId")
      .require(clearHandOff, "clearHandOff")
      .require(fetchCurrentTeam, "fetchCurrentTeam")
      .require(startSession, "startSession")
      .require(cancelStartedRecording, "cancelStartedRecording")
      .require(prepareMicrophone, "prepareMicrophone")
      .require(armMicrophone, "armMicrophone")
      .require(microphoneHeld, "microphoneHeld")
      .require(microphoneEnabled, "microphoneEnabled")
      .require(microphonePrepareForCompletion, "microphonePrepareForCompletion")
      .require(microphoneComplete, "microphoneComplete")
      .require(cancelMicrophone, "cancelMicrophone")
      .require(startMainVideoLiveUpload, "startMainVideoLiveUpload")
      .require(cancelMainVideoLiveUpload, "cancelMainVideoLiveUpload")
      .require(enableProtections, "enableProtections")
      .require(disableProtections, "disableProtections")
      .require(startTimeLimit, "startTimeLimit")
      .require(finishRecording, "finishRecording")
      .require(observeSleep, "observeSleep")
      .missing();
}

namespace device_recording_operation {

std::shared_ptr<DeviceRecordingSession> startRecording(
    const std::string& deviceId, const std::shared_ptr<DeviceRecordingServices>& services) {
  auto& s = *services;
  auto& state = *s.state;
  auto session = s.center->begin(RecordingSession::Source::device);
  if (!session) throw DeviceCaptureError(DeviceCaptureError::Kind::recordingAlreadyInProgress);

  std::shared_ptr<DeviceCaptureRecorder> recorder;
  try {
    if (!s.discovery->requestCameraAccess()) {
      throw DeviceCaptureError(DeviceCaptureError::Kind::cameraAccessDenied);
    }
    std::optional<DeviceCaptureDevice> device;
    bool offered = false;
    s.onMain([&] {
      for (const auto& d : s.discovery->devices.value()) {
        if (d.id == deviceId) device = d;
      }
      for (const auto& c : s.discovery->appleCaptureDevices()) {
        if (c.uniqueId == deviceId && c.isConnected) offered = true;
      }
    });
    if (!device || !offered) throw DeviceCaptureError(DeviceCaptureError::Kind::deviceNotFound);

    if (isRecordingFlag(state)) {
      kDeviceCaptureLog.warning("Clearing stale isRecording flag before start");
      state.userDefaults.set(kIsRecordingKey, false);
    }
    state.setCompanionTimelineStartMediaTime(std::nullopt);
    const std::string details(displayName(device->kind));
    if (s.beginRecordingType) s.beginRecordingType("full_screen", details);

    std::string teamId;
    if (auto handOff = s.handOffTeamId ? s.handOffTeamId() : std::nullopt) {
      teamId = *handOff;
    } else {
      teamId = s.fetchCurrentTeam();
    }
    const auto answer = s.startSession(teamId, "full_screen", details,
                                       device_capture_contract::startParameters(device->kind, true));
    state.currentTeamId = answer.teamId;
    state.userDefaults.set(kRecordingIdKey, answer.recordingId);
    session->setRecordingId(answer.recordingId);
    // On disk before capture begins: a program killed before the first
    // picture leaves it, and the next launch cancels the recording.
    if (s.writeSessionMarker) {
      s.writeSessionMarker(RecordingSessionMarker::make(
          answer.recordingId, answer.teamId, s.signedInUserId ? s.signedInUserId() : std::nullopt,
          std::nullopt));
    }
    if (answer.captureSource != std::optional<std::string>("device_usb")) {
      kDeviceCaptureLog.error("Server didn't confirm capture_source (got " +
                              answer.captureSource.value_or("nil") + ") — cancelling");
      throw DeviceCaptureError(DeviceCaptureError::Kind::serverDoesNotSupportDeviceCapture);
    }

    state.microphoneCaptureDidFail = false;
    state.microphoneWasEnabledForSession = false;
    if (s.prepareMicrophone) s.prepareMicrophone();

    const auto videoURL = s.createTempFile("video", "mp4", answer.recordingId);
    const auto audioURL = s.createTempFile("device-audio", "m4a", answer.recordingId);
    std::unique_ptr<DeviceCaptureSession> capture;
    try {
      capture = s.captureSessions->open(deviceId);
    } catch (const std::exception& e) {
      throw DeviceCaptureError::cannotAddInput(e.what());
    }
    recorder = DeviceCaptureRecorder::make(std::move(capture), device->kind, videoURL, audioURL,
                                           s.recorderEnvironment);
    if (s.armMicrophone) s.armMicrophone();
    recorder->start(kFirstFrameTimeout);
    if (state.microphoneCaptureDidFail) {
      throw RecordingManagerError::microphoneCaptureFailed("Microphone capture failed while starting");
    }

    auto deviceSession = std::make_shared<DeviceRecordingSession>(*device, recorder, services);
    state.deviceRecording = deviceSession;
    const auto stats = recorder->currentStats();
    if (stats.canvas) {
      const auto [w, h] = device_canvas::wholePixelSize(stats.canvas->width, stats.canvas->height);
      state.storedViewportDimensions = ViewportDimensions{w, h, 1};
    }
    if (!s.startMainVideoLiveUpload || !s.startMainVideoLiveUpload(videoURL)) {
      kDeviceCaptureLog.warning(
          "No main-video multipart handle — the video uploads after the recording");
    }
    if (s.enableProtections) s.enableProtections();
    const auto now = Clock::current().wallNow();
    session->restartClock(now);
    if (!session->transition(std::nullopt, RecordingSession::Phase::recording)) throw CancellationError();

    state.recordingStartedAt = now;
    state.userDefaults.set(kIsRecordingKey, true);
    if (s.writeSessionMarker) {
      s.writeSessionMarker(RecordingSessionMarker::make(
          answer.recordingId, answer.teamId, s.signedInUserId ? s.signedInUserId() : std::nullopt,
          state.storedViewportDimensions));
    }
    if (s.startTimeLimit) s.startTimeLimit();
    deviceSession->beginObserving();
    kDeviceCaptureLog.success("Recording " + details +
                              " live: " + recorder->currentStats().description());
    return deviceSession;
  } catch (...) {
    const auto error = std::current_exception();
    kDeviceCaptureLog.error("Start failed: " + localizedDescription(error));
    if (recorder) recorder->cancel();
    state.deviceRecording.reset();
    cleanUpAfterFailedStart(s);
    session->transition(std::nullopt, RecordingSession::Phase::done);
    std::rethrow_exception(error);
  }
}

}  // namespace device_recording_operation
}  // namespace quendix
