// One recording end to end through the manager's own entry points: the
// private X display captured by the real recorders, a sine source standing
// in for the microphone on the test PulseAudio server, and the local
// service with its storage.
#include <gtest/gtest.h>

#include "Services/Recording/Model/ProcessExecutableLookup.h"
#include "Services/Recording/Model/RecordingPreferences.h"
#include "Services/Recording/Model/RecordingSessionCenter.h"
#include "Services/Recording/Model/RecordingState.h"
#include "Services/Recording/Model/TempFileManager.h"
#include "Services/Recording/QuietAPINeighbours.h"
#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/RecordingResourceManager.h"
#include "Services/Recording/ScreenRecordingTracks.h"
#include "account/UserEndpoints.h"
#include "capture/audio/AudioRecordingOperation.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "capture/audio/PulseAudioCommands.h"
#include "events/EventTracker.h"
#include "events/RecordingEventManager.h"
#include "foundation/UserDefaults.h"
#include "platform/audio/linux/FfmpegAacFileWriter.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseAudioInputUnit.h"
#include "platform/audio/linux/SystemMicrophoneAuthorization.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "platform/screen_capture/XTestWindows.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/video_writer/MediaProbe.h"
#include "platform/video_writer/linux/FfmpegAssetWriter.h"
#include "upload/UploadIntegrationFixture.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/pending/RecordingUploadContext.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;

const std::string kSource = test::processSourceName("quendix_manager_mic");

class TeamOne : public UserEndpoints {
 public:
  CurrentUserTeam getCurrentUserTeam() override {
    CurrentUserTeam team;
    team.publicId = "team-1";
    team.name = "Team";
    return team;
  }
  RecordingServerConsent updateRecordingConsent(const std::string&, std::int64_t, bool) override {
    throw std::logic_error("not used");
  }
};

// The hand-over goes straight to the completion against the local service.
class CompletingServices : public RecordingServices {
 public:
  explicit CompletingServices(RecordingCompletion& completion) : completion_(completion) {}
  void enqueueUpload(std::shared_ptr<RecordingUploadContext> context, MediaFiles files) override {
    try {
      completion_.handleRecordingCompletion(*context, files.video, files.spokenAudio,
                                            files.microphoneAudio);
      completed = true;
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  std::atomic<bool> completed{false};
  std::string failure;

 private:
  RecordingCompletion& completion_;
};

class RecordingManagerIntegration : public test::UploadIntegrationFixture {
 protected:
  RecordingManagerIntegration() {
    RecordingAPIService::Neighbours n = test::quietNeighbours();
    n.isMicrophoneEnabled = [] { return true; };
    api = std::make_shared<RecordingAPIService>(environment, std::move(n));
  }

  void SetUp() override {
    ASSERT_TRUE(display.isRunning()) << "Xvfb and openbox are needed (scripts/install-deps.sh)";
    ASSERT_TRUE(windows.isConnected());
    auto connected = PulseAudioConnection::connect("Quendix tests");
    ASSERT_TRUE(connected.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
    connection = connected.value;
    hardware = std::make_unique<PulseAudioHardware>(connection);
    units = std::make_unique<PulseAudioInputUnitFactory>(connection);
    module = test::loadSineSource(kSource);
    ASSERT_FALSE(module.empty());
    defaults->set(std::string(RecordingPreferences::kMicrophoneSourceKey), DefaultsValue(kSource));
    defaults->set(RecordingPreparation::kCountdownSecondsKey, std::int64_t{0});
    defaults->set(std::string(RecordingPreferences::kStartBeepKey), false);

    microphone = AudioRecordingOperation::create(
        {state, *sessions,
         [this](const std::string& id) {
           return MicrophoneRecorder::create(id, AudioCaptureServices{*hardware, *units, aac,
                                                                      authorization, *defaults,
                                                                      tempFiles, state});
         },
         [this](const RecordingManagerError& e) {
           manager->finishRecording(std::make_exception_ptr(e));
         }});
    companions = std::make_unique<RecordingManagerCompanions>(
        [this]() -> RecordingManager& { return *manager; }, state, microphone);
    ScreenRecordingOperation::Environment screenEnvironment(
        state, tempFiles, provider,
        [this](const ScreenCaptureRecorder::Target& t) {
          ScreenCaptureRecorder::Environment e(provider, videoWriters(), state, tempFiles,
                                               *settings);
          return ScreenCaptureRecorder::make(std::move(e), t);
        },
        aiRecorder, *companions,
        [this](MultipartUploadKind kind, const std::string& team, const std::string& id,
               const std::string& upload, const std::string& key,
               const std::filesystem::path& file) {
          return LiveMultipartUploadSession::make(kind, team, id, upload, key, file, api);
        });
    screen = std::make_unique<ScreenRecordingOperation>(screenEnvironment);
    tracks = std::make_unique<ScreenRecordingTracks>(ScreenRecordingTracks::Environment{
        state, *screen, microphone, events, aiRecorder, nullptr, nullptr, {}});

    auto completionEnvironment = RecordingCompletion::Environment::over(api);
    completionEnvironment.tempFiles = &tempFiles;
    completion = std::make_unique<RecordingCompletion>(completionEnvironment);
    services = std::make_unique<CompletingServices>(*completion);

    RecordingResourceManager::Neighbours r;
    r.state = [this]() -> RecordingState& { return state; };
    r.disableProtections = [] {};
    r.forceDisableProtections = [] {};
    r.cleanupTempFiles = [this](const std::string& id) { tempFiles.cleanupTempFiles(id); };
    r.cancelAudioRecorder = [](AudioRecorder& recorder) {
      if (auto* mic = dynamic_cast<MicrophoneRecorder*>(&recorder)) mic->cancel();
    };
    r.cancelAIInferenceRecorder = [this] { aiRecorder->cancel(); };
    r.cancelCameraRecorder = [](CameraRecorder&) {};
    r.clearLiveRecordingUIFlag = [] { ScreenRecordingOperation::clearLiveRecordingUIFlag(); };
    r.removeLiveRecordingControls = [] {};
    resources = std::make_unique<RecordingResourceManager>(r);

    RecordingErrorHandler::Neighbours errors;
    errors.state = [this]() -> RecordingState& { return state; };
    errors.sessions = [this]() -> RecordingSessionCenter& { return *sessions; };
    errors.resources = [this]() -> RecordingResourceManager& { return *resources; };
    errors.presenter.showStartError = [this](const std::string& d, const std::string&) {
      shownError = d;
    };

    RecordingFailureReport::Neighbours reports;
    reports.logExcerpt = [](auto, std::size_t) { return std::optional<std::string>(); };
    reports.send = [](const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::optional<std::string>&) {};

    manager = std::make_unique<RecordingManager>(RecordingManager::Environment{
        state, *sessions, RecordingAPIManager(test::quietAPINeighbours(api, users, state)),
        RecordingErrorHandler(std::move(errors)), *resources,
        RecordingFailureReport(std::move(reports)), preferences, *tracks, *services, countdown,
        controls, start});
  }

  void TearDown() override {
    if (manager) drive([this] { manager->waitForBackgroundWork(); });
    if (companions) companions->waitForEntries();
    if (auto mic = std::dynamic_pointer_cast<MicrophoneRecorder>(state.audioRecorder)) {
      mic->cancel();
    }
    if (state.screenCaptureRecorder) state.screenCaptureRecorder->cancel();
    aiRecorder->cancel();
    windows.stopAnimation();
    loop.runPending();
    if (!module.empty()) test::unloadModule(module);
  }

  static AssetWriterFactory videoWriters() {
    return [](const std::filesystem::path& url, AssetWriter::FileType type) {
      return std::shared_ptr<AssetWriter>(FfmpegAssetWriter::make(url, type));
    };
  }

  bool drive(const std::function<void()>& operation) {
    auto task = Task<>::detached([operation](std::stop_token) { operation(); });
    loop.runUntil([&] { return task.isFinished(); }, 60s);
    loop.runPending();
    return task.isFinished();
  }
  void let(std::chrono::milliseconds span) {
    loop.runUntil([] { return false; }, span);
  }

  test::PrivateXDisplay display;
  test::XTestWindows windows{display.name()};
  X11ScreenCaptureProvider provider{display.name()};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::unique_ptr<UserDefaults> settings = UserDefaults::inMemory();
  RecordingState state{*defaults};
  std::shared_ptr<RecordingSessionCenter> sessions = RecordingSessionCenter::create(*defaults);
  RecordingPreferences preferences{*defaults, nullptr, std::nullopt};
  TempFileManager tempFiles{dir.path() / "recordings", nullptr,
                            ProcessExecutableLookup::system()};
  std::shared_ptr<AIInferenceVideoRecorder> aiRecorder =
      AIInferenceVideoRecorder::make({provider, videoWriters(), tempFiles, *settings});
  std::shared_ptr<EventTracker> tracker = EventTracker::create();
  RecordingEventManager events{*tracker};

  std::shared_ptr<PulseAudioConnection> connection;
  std::unique_ptr<PulseAudioHardware> hardware;
  std::unique_ptr<PulseAudioInputUnitFactory> units;
  FfmpegAacFileWriterFactory aac;
  SystemMicrophoneAuthorization authorization;
  std::string module;

  TeamOne users;
  CountdownCard countdown;
  RecordingControls controls;
  StartServices start;
  std::string shownError;
  std::shared_ptr<AudioRecordingOperation> microphone;
  std::unique_ptr<RecordingManagerCompanions> companions;
  std::unique_ptr<ScreenRecordingOperation> screen;
  std::unique_ptr<ScreenRecordingTracks> tracks;
  std::unique_ptr<RecordingCompletion> completion;
  std::unique_ptr<CompletingServices> services;
  std::unique_ptr<RecordingResourceManager> resources;
  std::unique_ptr<RecordingManager> manager;
};

TEST_F(RecordingManagerIntegration, StartPauseResumeStopGivesACompletedRecordingOfTheRecordedTime) {
  const xcb_window_t w = windows.create(160, 120, 800, 450, 0x336699);
  windows.animate(w, 800, 450);
  RecordingManager::StartParameters parameters;
  parameters.displayId = provider.shareableContent(false, false).displays.at(0)->displayID;
  parameters.recordingTypeString = "display";
  parameters.recordingTypeDetails = "Display";

  ASSERT_TRUE(drive([&] { manager->startRecording(parameters); }));
  ASSERT_EQ(sessions->currentPhase(), Phase::recording) << shownError;
  const auto id = *defaults->stringForKey(std::string(RecordingState::kRecordingIdKey));

  let(5s);
  ASSERT_TRUE(drive([&] { manager->pauseRecording(); }));
  ASSERT_EQ(sessions->currentPhase(), Phase::paused);
  let(2s);
  ASSERT_TRUE(drive([&] { manager->resumeRecording(); }));
  ASSERT_EQ(sessions->currentPhase(), Phase::recording);
  let(3s);
  ASSERT_TRUE(drive([&] { manager->completeRecording(); }));
  ASSERT_TRUE(drive([&] { manager->waitForBackgroundWork(); }));

  EXPECT_TRUE(services->completed) << services->failure;
  EXPECT_TRUE(shownError.empty()) << shownError;
  const auto recording = recordings->recording(id);
  ASSERT_TRUE(recording && recording->completion);
  const auto& body = *recording->completion;
  EXPECT_NEAR(body["duration"].get<double>(), 8000, 700);
  const auto stored = storage.objectFile(body["main_video_s3_key"].get<std::string>());
  ASSERT_TRUE(stored);
  const auto probed = test::probeVideo(*stored);
  ASSERT_TRUE(probed.opened);
  EXPECT_NEAR(probed.durationSeconds, 8.0, 0.7) << "the 2 s pause is not in the video";
  EXPECT_EQ(probed.decodeErrors, 0);
  EXPECT_TRUE(body.contains("microphone_audio_file_path")) << "the microphone was recorded";
  EXPECT_EQ(sessions->current(), nullptr);
}

}  // namespace
}  // namespace quendix
