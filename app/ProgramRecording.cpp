#include "ProgramRecording.h"

#include <memory>

#include "Services/Recording/Model/RecordingSessionCenter.h"
#include "Services/Recording/Model/RecordingState.h"
#include "Services/Recording/Model/TempFileManager.h"
#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/ScreenRecordingTracks.h"
#include "capture/audio/AudioRecordingOperation.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "capture/screen/AIInferenceVideoRecorder.h"
#include "capture/screen/ScreenCaptureRecorder.h"
#include "events/EventTracker.h"
#include "events/RecordingEventManager.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "platform/audio/linux/FfmpegAacFileWriter.h"
#include "platform/audio/linux/PulseAudioConnection.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseAudioInputUnit.h"
#include "platform/audio/linux/SystemMicrophoneAuthorization.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/video_writer/linux/FfmpegAssetWriter.h"
#include "recording_hud/RecordingBarController.h"
#include "recording_hud/RecordingUICompatibility.h"
#include "upload/multipart/LiveMultipartUploadSession.h"

namespace quendix::app {

namespace {

AssetWriterFactory videoWriters() {
  return [](const std::filesystem::path& url, AssetWriter::FileType type) {
    return std::shared_ptr<AssetWriter>(FfmpegAssetWriter::make(url, type));
  };
}

// The engine's companions with the recording bar: the screen recording
// shows and raises it (main thread).
class ProgramCompanions final : public RecordingManagerCompanions {
 public:
  using RecordingManagerCompanions::RecordingManagerCompanions;

  RecordingBar recordingBar() override {
    auto bar = hud::RecordingBarController::shared();
    return bar ? hud::barSnapshot(*bar) : RecordingBar{};
  }
  void showRecordingBar() override {
    if (auto bar = hud::RecordingBarController::shared()) bar->show();
  }
  void bringRecordingBarToFront() override {
    if (auto bar = hud::RecordingBarController::shared()) bar->bringToFront();
  }
};

// Everything the screen side holds, made once and kept until the process
// ends (the manager and its tasks may still reach it during exit).
struct Program {
  X11ScreenCaptureProvider provider;
  UserDefaults& defaults = UserDefaults::standard();
  RecordingState& state = RecordingState::shared();
  TempFileManager& tempFiles = TempFileManager::shared();
  std::shared_ptr<AIInferenceVideoRecorder> aiRecorder =
      AIInferenceVideoRecorder::make({provider, videoWriters(), tempFiles, defaults});
  RecordingEventManager events{EventTracker::shared()};

  std::shared_ptr<PulseAudioConnection> connection;
  std::unique_ptr<PulseAudioHardware> hardware;
  std::unique_ptr<PulseAudioInputUnitFactory> units;
  FfmpegAacFileWriterFactory aac;
  SystemMicrophoneAuthorization authorization;
  std::shared_ptr<AudioRecordingOperation> microphone;

  std::unique_ptr<RecordingManagerCompanions> companions;
  std::unique_ptr<ScreenRecordingOperation> screen;
  std::unique_ptr<ScreenRecordingTracks> tracks;

  Program() {
    auto connected = PulseAudioConnection::connect("Quendix Recorder");
    if (connected.ok()) {
      connection = connected.value;
      hardware = std::make_unique<PulseAudioHardware>(connection);
      units = std::make_unique<PulseAudioInputUnitFactory>(connection);
      microphone = AudioRecordingOperation::create(
          {state, RecordingSessionCenter::shared(),
           [this](const std::string& id) {
             return MicrophoneRecorder::create(
                 id, AudioCaptureServices{*hardware, *units, aac, authorization, defaults,
                                          tempFiles, state});
           },
           [](const RecordingManagerError& e) {
             RecordingManager::shared().finishRecording(std::make_exception_ptr(e));
           }});
    } else {
      Logger::warning("No sound server: recordings have no microphone track");
    }
    companions = std::make_unique<ProgramCompanions>(
        []() -> RecordingManager& { return RecordingManager::shared(); }, state, microphone);
    ScreenRecordingOperation::Environment screenEnvironment(
        state, tempFiles, provider,
        [this](const ScreenCaptureRecorder::Target& target) {
          ScreenCaptureRecorder::Environment e(provider, videoWriters(), state, tempFiles,
                                               defaults);
          return ScreenCaptureRecorder::make(std::move(e), target);
        },
        aiRecorder, *companions,
        [](MultipartUploadKind kind, const std::string& team, const std::string& id,
           const std::string& upload, const std::string& key, const std::filesystem::path& file) {
          return LiveMultipartUploadSession::make(kind, team, id, upload, key, file);
        });
    screen = std::make_unique<ScreenRecordingOperation>(screenEnvironment);
    tracks = std::make_unique<ScreenRecordingTracks>(ScreenRecordingTracks::Environment{
        state, *screen, microphone, events, aiRecorder, nullptr, nullptr, {}});
  }
};

}  // namespace

void installProgramRecording(RecordingManager::Neighbours neighbours) {
  static Program* program = new Program();
  neighbours.tracks = program->tracks.get();
  RecordingManager::installNeighbours(neighbours);
}

std::vector<CaptureDisplay> captureDisplays() {
  X11ScreenCaptureProvider provider;
  std::vector<CaptureDisplay> displays;
  try {
    for (const auto& display : provider.shareableContent(false, false).displays)
      if (display) displays.push_back(*display);
  } catch (const std::exception& e) {
    Logger::warning(std::string("The displays could not be read: ") + e.what());
  }
  return displays;
}

std::optional<std::uint32_t> firstDisplayId() {
  X11ScreenCaptureProvider provider;
  try {
    const auto content = provider.shareableContent(false, false);
    if (!content.displays.empty()) return content.displays.front()->displayID;
  } catch (const std::exception& e) {
    Logger::error(std::string("No display to record: ") + e.what());
  }
  return std::nullopt;
}

}  // namespace quendix::app
