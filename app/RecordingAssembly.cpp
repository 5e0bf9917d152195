#include "RecordingAssembly.h"

#include <stdexcept>
#include <string>

#include "Services/Recording/RecordingEnvironments.h"
#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/ScreenRecordingTracks.h"
#include "capture/audio/AudioRecordingOperation.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "capture/audio/SystemAudioRecorder.h"
#include "capture/camera/CameraRecorder.h"
#include "capture/camera/CameraRecordingOperation.h"
#include "capture/camera/DeviceRecordingOperation.h"
#include "capture/camera/SharedCameraCaptureSession.h"
#include "capture/screen/AIInferenceVideoRecorder.h"
#include "capture/screen/OwnWindowRegistry.h"
#include "capture/screen/QuendixWindowExclusionHelper.h"
#include "capture/screen/ScreenCaptureRecorder.h"
#include "events/EventTracker.h"
#include "events/RecordingEventManager.h"
#include "logging/Logger.h"
#include "platform/audio/SoundServer.h"
#include "platform/audio/linux/AacSystemAudioWriter.h"
#include "platform/audio/linux/FfmpegAacFileWriter.h"
#include "platform/audio/linux/SystemMicrophoneAuthorization.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "platform/video_writer/linux/FfmpegAssetWriter.h"
#include "recording_files/TempFileManager.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"

namespace quendix::app {

namespace {

AssetWriterFactory videoWriters() {
  return [](const std::filesystem::path& url, AssetWriter::FileType type) {
    return std::shared_ptr<AssetWriter>(FfmpegAssetWriter::make(url, type));
  };
}

// The companion video: four frames a second fit one encoder thread many
// times over, and each further slice thread of x264 keeps its own scratch
// buffers and stack for the whole recording. Its picture only has to be
// readable: whole-pixel motion spares the encoder its half-pixel planes,
// and without weighted references (for fades, which a screen seldom shows)
// it keeps no weighted copy of its reference. The preset's single reference
// and the zero-latency tuning (no B-frames, no look-ahead) already keep the
// fewest pictures x264 can work with.
AssetWriterFactory companionVideoWriters() {
  FfmpegAssetWriter::Options options;
  options.encoderThreads = 1;
  options.subpixelMotion = false;
  options.weightedPrediction = false;
  return FfmpegAssetWriter::factory(options);
}

// The sound server's side of a recording: the microphone devices and
// inputs, the AAC writers and the default output's monitor (a stream of the
// recording's own on the server's connection).
struct Sound {
  explicit Sound(std::shared_ptr<SoundServer> s)
      : server(std::move(s)), capture(server->makeSystemAudioCapture()) {}
  std::shared_ptr<SoundServer> server;
  FfmpegAacFileWriterFactory aac;
  AacSystemAudioWriterFactory systemAudioWriters{aac};
  SystemMicrophoneAuthorization authorization;
  std::unique_ptr<SystemAudioCapture> capture;
};

// The companions of the screen side: the manager's entries and the
// microphone from the base, the rest here.
class AssembledCompanions final : public RecordingManagerCompanions {
 public:
  AssembledCompanions(const RecordingAssembly::Environment& env,
                      std::shared_ptr<AudioRecordingOperation> microphone, Sound* sound)
      : RecordingManagerCompanions(env.manager.get(), env.state, std::move(microphone)),
        env_(env),
        sound_(sound) {}

  std::shared_ptr<CameraRecordingOperation> camera;

  ScreenAccess verifyScreenRecordingAccess() override { return env_.screenAccess(); }
  void dismissCountdown() override { env_.screen.dismissCountdown(); }
  RecordingBar recordingBar() override { return env_.screen.recordingBar(); }
  void showRecordingBar() override { env_.screen.showRecordingBar(); }
  void bringRecordingBarToFront() override { env_.screen.bringRecordingBarToFront(); }
  void showAreaScrim(const Rect& area) override { env_.screen.showAreaScrim(area); }
  void showCameraBubble() override { env_.screen.showCameraBubble(); }
  void hideCameraBubble() override { env_.screen.hideCameraBubble(); }
  std::optional<Rect> windowBounds(std::uint32_t windowID) override {
    return env_.screen.windowBounds(windowID);
  }

  void enableRecordingProtections() override {
    if (!env_.enableProtections())
      Logger::warning("The machine may sleep on idle during this recording");
  }
  void startEventListening(const Rect& recordedRect, const Rect& displayFrame,
                           double videoStart) override {
    env_.tracker.startListening(recordedRect, displayFrame, videoStart);
  }

  void startCamera() override { camera->startCameraRecordingBeforeAudio(); }
  void pauseCamera(std::optional<double> pausedAtHostSeconds) override {
    if (auto recorder = env_.state.cameraRecorder) recorder->pauseRecording(pausedAtHostSeconds);
  }
  void resumeCamera(std::optional<double> pausedSeconds) override {
    if (auto recorder = env_.state.cameraRecorder) recorder->resumeRecording(pausedSeconds);
  }
  void restartCameraAndWaitForFirstFrame() override {
    camera->restartRecordingAndWaitForFirstFrame();
  }
  std::optional<std::filesystem::path> stopCamera() override {
    const auto recorder = env_.state.cameraRecorder;
    return recorder ? recorder->stopRecording() : std::nullopt;
  }
  std::optional<std::filesystem::path> cameraOutputURL() override {
    const auto recorder = env_.state.cameraRecorder;
    return recorder ? recorder->outputURL() : std::nullopt;
  }

  bool hasSystemAudio() override { return env_.state.systemAudioRecorder != nullptr; }
  void pauseSystemAudio(std::optional<double> pausedAtHostSeconds) override {
    if (auto recorder = env_.state.systemAudioRecorder) recorder->pause(pausedAtHostSeconds);
  }
  void resumeSystemAudio(std::optional<double> pausedSeconds) override {
    if (auto recorder = env_.state.systemAudioRecorder) recorder->resume(pausedSeconds);
  }
  void resetSystemAudioForRestart() override {
    if (auto recorder = env_.state.systemAudioRecorder) recorder->resetForRestart();
  }
  std::optional<std::filesystem::path> completeSystemAudio() override {
    // Nothing more is captured once the screen has stopped.
    if (sound_) sound_->capture->stop();
    const auto recorder = env_.state.systemAudioRecorder;
    if (!recorder) return std::nullopt;
    try {
      recorder->prepareForCompletion();
      return recorder->complete();
    } catch (const std::exception& e) {
      Logger::error(std::string("System audio could not be finished: ") + e.what());
      return std::nullopt;
    }
  }

 private:
  const RecordingAssembly::Environment& env_;
  Sound* sound_;
};

}  // namespace

struct RecordingAssembly::Parts {
  explicit Parts(Environment e)
      : env(std::move(e)), events(env.tracker), exclusion(env.provider, env.ownWindows) {}

  Environment env;
  std::shared_ptr<AIInferenceVideoRecorder> aiRecorder;
  RecordingEventManager events;
  // The bar, the camera bubble and the countdown card by their window
  // numbers, besides the capture leaving out every window of our process.
  QuendixWindowExclusionHelper exclusion;
  std::unique_ptr<Sound> sound;
  std::shared_ptr<AudioRecordingOperation> microphone;
  std::unique_ptr<AssembledCompanions> companions;
  std::unique_ptr<ScreenRecordingOperation> screen;
  std::shared_ptr<CameraRecordingOperation> camera;
  std::unique_ptr<ScreenRecordingTracks> tracks;
};

RecordingAssembly::RecordingAssembly(Environment environment) {
  parts_ = std::make_unique<Parts>(std::move(environment));
  Parts& p = *parts_;
  Environment& env = p.env;

  p.aiRecorder = AIInferenceVideoRecorder::make(
      {env.provider, companionVideoWriters(), env.tempFiles, env.settings});
  if (env.sound) {
    p.sound = std::make_unique<Sound>(env.sound);
    Sound* sound = p.sound.get();
    p.microphone = AudioRecordingOperation::create(
        {env.state, env.sessions,
         [&env, sound](const std::string& id) {
           return MicrophoneRecorder::create(
               id, AudioCaptureServices{sound->server->hardware(), sound->server->inputUnits(),
                                        sound->aac, sound->authorization, env.state.userDefaults,
                                        env.tempFiles, env.state});
         },
         [manager = env.manager](const RecordingManagerError& e) {
           manager().finishRecording(std::make_exception_ptr(e));
         }});
  }
  p.companions = std::make_unique<AssembledCompanions>(env, p.microphone, p.sound.get());

  Sound* sound = p.sound.get();
  ScreenRecordingOperation::Environment screenEnvironment(
      env.state, env.tempFiles, env.provider,
      [&env, sound](const ScreenCaptureRecorder::Target& target) {
        ScreenCaptureRecorder::Environment e(env.provider, videoWriters(), env.state, env.tempFiles,
                                             env.settings);
        wireScreenRecorder(e, env.state, env.preferences, env.tracker);
        if (sound) {
          // Every stream the recorder builds (again after a restart or a
          // stop by the system) hands the monitor to the recording's
          // system-audio recorder.
          e.attachSystemAudio = [&env, sound] {
            sound->capture->stop();
            const auto status =
                attachSystemAudioOutput(*sound->capture, env.state.systemAudioRecorder);
            if (status != 0)
              throw std::runtime_error("The system audio could not be captured (status " +
                                       std::to_string(status) + ")");
          };
        }
        return ScreenCaptureRecorder::make(std::move(e), target);
      },
      p.aiRecorder, *p.companions, env.uploads.get());
  p.screen = std::make_unique<ScreenRecordingOperation>(screenEnvironment);

  CameraRecorder::Environment cameraRecorders;
  cameraRecorders.session = &env.camera;
  cameraRecorders.writerFactory = videoWriters();
  cameraRecorders.state = &env.state;
  cameraRecorders.createTempFile = [&tempFiles = env.tempFiles](std::string_view name,
                                                                std::string_view extension,
                                                                std::string_view recordingId) {
    return tempFiles.createTempFile(name, extension, recordingId);
  };
  cameraRecorders.selectedCameraSource = [&preferences = env.preferences] {
    return preferences.selectedCameraSource();
  };
  CameraRecordingOperation::Environment cameraEnvironment;
  cameraEnvironment.state = &env.state;
  cameraEnvironment.makeRecorder = [cameraRecorders](const std::string& id) {
    return CameraRecorder::make(id, cameraRecorders);
  };
  cameraEnvironment.startCameraVideoLiveUploadIfNeeded = [screen = p.screen.get()] {
    screen->startCameraVideoLiveUploadIfNeeded();
  };
  cameraEnvironment.hideCameraPreview = env.screen.hideCameraBubble.get();
  cameraEnvironment.currentPhase = [&sessions = env.sessions] { return sessions.currentPhase(); };
  cameraEnvironment.emit = [&sessions = env.sessions](RecordingEvent event) {
    sessions.emit(std::move(event));
  };
  p.camera = CameraRecordingOperation::make(std::move(cameraEnvironment));
  p.companions->camera = p.camera;

  ScreenRecordingTracks::Environment tracks{
      env.state, *p.screen, p.microphone, p.events, p.aiRecorder, p.camera, &p.exclusion, {}, {}};
  tracks.isDisplayOnline = [&provider = env.provider](std::uint32_t displayId) {
    try {
      for (const auto& display : provider.shareableContent(false, false).displays)
        if (display && display->displayID == displayId) return true;
      return false;
    } catch (const std::exception&) {
      // Unreadable is not gone: the capture reports a display it loses.
      return true;
    }
  };
  if (sound) {
    tracks.prepareSystemAudio = [&env, sound] {
      sound->capture->stop();
      SystemAudioRecordingOperation::prepareForCapture(env.state, env.preferences,
                                                       {sound->systemAudioWriters, env.tempFiles});
    };
  }
  p.tracks = std::make_unique<ScreenRecordingTracks>(std::move(tracks));
}

RecordingAssembly::~RecordingAssembly() {
  if (parts_) waitForBackgroundWork();
}

RecordingTracks& RecordingAssembly::tracks() {
  return *parts_->tracks;
}

ScreenRecordingCompanions& RecordingAssembly::companions() {
  return *parts_->companions;
}

void RecordingAssembly::connectDeviceMicrophone(DeviceRecordingServices& services) {
  // Without a sound server the tracks hold no microphone, as for a screen
  // recording.
  RecordingTracks* tracks = parts_->tracks.get();
  ScreenRecordingCompanions* companions = parts_->companions.get();
  services.prepareMicrophone = [tracks] { tracks->prepareMicrophone(); };
  services.armMicrophone = [tracks] { tracks->armMicrophone(); };
  services.cancelMicrophone = [tracks] { tracks->cancelMicrophoneRecorder(); };
  services.microphoneHeld = [companions] { return companions->hasMicrophoneRecorder(); };
  services.microphoneEnabled = [companions] { return companions->microphoneRecordingEnabled(); };
  services.microphonePrepareForCompletion = [companions] {
    companions->prepareMicrophoneForCompletion();
  };
  services.microphoneComplete =
      [companions]() -> std::optional<DeviceRecordingServices::MicrophoneTracks> {
    const auto files = companions->completeMicrophone();
    if (!files) return std::nullopt;
    return DeviceRecordingServices::MicrophoneTracks{files->spoken, files->microphone};
  };
}

void RecordingAssembly::cancelAIInference() {
  parts_->aiRecorder->cancel();
}

void RecordingAssembly::waitForBackgroundWork() {
  parts_->companions->waitForEntries();
  parts_->screen->waitForBackgroundWork();
}

}  // namespace quendix::app
