#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "Services/Recording/ScreenRecordingOperation.h"
#include "capture/screen/ScreenRecordingError.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"
#include "platform/video_writer/TestFrames.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingState.h"
#include "support/InertRecordingNeighbours.h"
#include "support/LogCapture.h"
#include "support/MachineProcesses.h"
#include "upload/MultipartUploadEndpoints.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// Records what the operation asks of its neighbours, in order.
class RecordingCompanions final : public test::InertScreenCompanions {
 public:
  ScreenAccess access;
  bool failMicrophoneResume = false;
  bool failMicrophoneRestart = false;
  std::vector<RecordingManagerError> finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }

  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  bool called(const std::string& name) {
    auto all = calls();
    return std::find(all.begin(), all.end(), name) != all.end();
  }

  ScreenAccess verifyScreenRecordingAccess() override { return access; }
  void finishRecording(const RecordingManagerError& e) override {
    std::lock_guard lock(mutex_);
    finished_.push_back(e);
  }
  void dismissCountdown() override { add("dismissCountdown"); }
  RecordingBar bar;
  RecordingBar recordingBar() override { return bar; }
  void showRecordingBar() override {
    add("installLiveRecordingUI");
    bar = {true, true, 1.0, false};
  }
  void bringRecordingBarToFront() override { add("bringRecordingBarToFront"); }
  void showAreaScrim(const Rect& area) override {
    std::lock_guard lock(mutex_);
    scrims.push_back(area);
  }
  std::optional<Rect> windowBounds(std::uint32_t) override { return shownWindow; }
  std::optional<Rect> shownWindow;
  std::vector<Rect> scrims;
  void enableRecordingProtections() override { add("enableRecordingProtections"); }
  void startEventListening(const Rect&, const Rect&, double) override {
    add("startEventListening");
  }
  void ensureMicrophoneCaptureActive() override { add("ensureMicrophoneCaptureActive"); }
  void startCamera() override { add("startCamera"); }
  void pauseMicrophone(std::optional<double> at) override {
    add("pauseMicrophone");
    note(pauseStarts, at);
  }
  void resumeMicrophone(std::optional<double> span) override {
    add("resumeMicrophone");
    note(pauseSpans, span);
    if (failMicrophoneResume) throw RecordingManagerError::microphoneCaptureFailed("gone");
  }
  void restartMicrophone() override {
    add("restartMicrophone");
    if (failMicrophoneRestart) throw RecordingManagerError::microphoneCaptureFailed("gone");
  }
  void pauseCamera(std::optional<double> at) override {
    add("pauseCamera");
    note(pauseStarts, at);
  }
  void resumeCamera(std::optional<double> span) override {
    add("resumeCamera");
    note(pauseSpans, span);
  }
  void restartCameraAndWaitForFirstFrame() override { add("restartCamera"); }
  void pauseSystemAudio(std::optional<double> at) override {
    add("pauseSystemAudio");
    note(pauseStarts, at);
  }
  void resumeSystemAudio(std::optional<double> span) override {
    add("resumeSystemAudio");
    note(pauseSpans, span);
  }
  // What the microphone, camera and system audio were handed, in order.
  std::vector<std::optional<double>> pauseStarts, pauseSpans;
  void resetSystemAudioForRestart() override { add("resetSystemAudioForRestart"); }

 private:
  void add(std::string name) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(name));
  }
  void note(std::vector<std::optional<double>>& values, std::optional<double> value) {
    std::lock_guard lock(mutex_);
    values.push_back(value);
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<RecordingManagerError> finished_;
};

// Storage is never reached: the test files stay below one part.
class NoEndpoints final : public MultipartUploadEndpoints {
 public:
  std::vector<MainVideoPartUrl> requestMultipartPartUrls(
      MultipartUploadKind, const std::string&, const std::string&, const std::string&,
      const std::string&, const std::vector<std::int64_t>&) override {
    return {};
  }
  std::string completeMultipart(MultipartUploadKind, const std::string&, const std::string&,
                                const std::string&, const std::string&,
                                std::vector<UploadedPart>) override {
    return {};
  }
  HttpSession& storageSession() const override { throw std::logic_error("no storage in tests"); }
};

// Streams whose start fails when the test says so.
class ScriptedProvider final : public ScreenCaptureProvider {
 public:
  FakeScreenCaptureProvider fake;
  std::optional<MediaError> startError;
  ShareableContent shareableContent(bool a, bool b) override { return fake.shareableContent(a, b); }
  std::vector<Rect> screenFrames() override { return fake.screenFrames(); }
  std::vector<std::shared_ptr<CaptureDisplay>> displays() override { return fake.displays(); }
  std::optional<Point> pointerLocation() override { return fake.pointerLocation(); }
  std::shared_ptr<const WindowIcon> windowIcon(std::uint32_t id, int edge) override {
    return fake.windowIcon(id, edge);
  }
  std::shared_ptr<CaptureStream> makeStream(
      ContentFilter filter, StreamConfiguration config,
      std::weak_ptr<CaptureStreamDelegate> delegate) override {
    auto stream = fake.makeStream(std::move(filter), std::move(config), std::move(delegate));
    if (startError) fake.streams().back()->failStart(*startError);
    return stream;
  }
};

class ScreenRecordingOperationTest : public ::testing::Test {
 public:
  void SetUp() override {
    ScreenRecordingOperation::clearLiveRecordingUIFlag();
    loop.runPending();
    defaults->set(std::string(RecordingState::kRecordingIdKey), std::string("rec-1"));
    display = std::make_shared<CaptureDisplay>();
    display->displayID = 1;
    display->frame = {0, 0, 321, 181};
    display->pixelWidth = 321;
    display->pixelHeight = 181;
    display->isPrimary = true;
    window = std::make_shared<CaptureWindow>();
    window->windowID = 77;
    window->frame = {10, 10, 200, 100};
    provider.fake.setContent({.displays = {display}, .windows = {window}, .applications = {}});
    provider.fake.setScreenFrames({display->frame});
    state.displayId = 1;
    state.currentTeamId = "team-1";
    MultipartUploadHandle handle{"upload-1", "key-1", "video/mp4"};
    state.mainVideoUpload = std::make_shared<const MultipartUploadHandle>(handle);
    state.aiInferenceVideoUpload = std::make_shared<const MultipartUploadHandle>(handle);
  }
  void TearDown() override {
    operation->waitForBackgroundWork();
    for (auto* s : {&state.mainVideoLiveUploadSession, &state.aiInferenceLiveUploadSession}) {
      if (*s) (*s)->cancelPolling();
    }
    if (state.screenCaptureRecorder) state.screenCaptureRecorder->cancel();
    aiRecorder->cancel();
    std::filesystem::remove_all(folder);
  }

  ScreenCaptureRecorder::Environment recorderEnvironment() {
    ScreenCaptureRecorder::Environment env(provider, FakeAssetWriter::factory(), state, *tempFiles,
                                           *settings);
    env.firstFrameTimeout = 300ms;
    env.stopTimeoutSeconds = 1;
    return env;
  }
  std::unique_ptr<ScreenRecordingOperation> makeOperation() {
    ScreenRecordingOperation::Environment env(
        state, *tempFiles, provider,
        [this](const ScreenCaptureRecorder::Target& t) {
          return ScreenCaptureRecorder::make(recorderEnvironment(), t);
        },
        aiRecorder, companions,
        [this](MultipartUploadKind kind, const std::string& team, const std::string& id,
               const std::string& upload, const std::string& key,
               const std::filesystem::path& file) {
          {
            std::lock_guard lock(mutex);
            uploads.emplace_back(kind, file);
          }
          return LiveMultipartUploadSession::make(kind, team, id, upload, key, file,
                                                  std::make_shared<NoEndpoints>());
        });
    return std::make_unique<ScreenRecordingOperation>(env);
  }

  // Runs the start on a task while the main queue runs here and the screen
  // sends frames; rethrows what the start threw.
  void start() {
    auto task =
        Task<>::detached([this](std::stop_token) { operation->initializeScreenCaptureRecorder(); });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!task.isFinished() && std::chrono::steady_clock::now() < deadline) {
      auto streams = provider.fake.streams();
      for (auto& s : streams) {
        if (s->isRunning()) {
          s->deliver(FakeCaptureStream::frame(picture, MediaTime::hostNow()));
        }
      }
      loop.runUntil([] { return false; }, 10ms);
    }
    loop.runPending();
    task.value();
  }

  MainLoop loop;
  test::LogCapture log;
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("screen-operation-test-" + std::to_string(::getpid()));
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::unique_ptr<UserDefaults> settings = UserDefaults::inMemory();
  RecordingState state{*defaults};
  std::unique_ptr<TempFileManager> tempFiles =
      std::make_unique<TempFileManager>(folder, nullptr, test::machineProcesses());
  ScriptedProvider provider;
  std::shared_ptr<CaptureDisplay> display;
  std::shared_ptr<CaptureWindow> window;
  std::shared_ptr<AIInferenceVideoRecorder> aiRecorder =
      AIInferenceVideoRecorder::make({provider, FakeAssetWriter::factory(), *tempFiles, *settings});
  RecordingCompanions companions;
  std::mutex mutex;
  std::vector<std::pair<MultipartUploadKind, std::filesystem::path>> uploads;
  std::shared_ptr<const PixelBuffer> picture = test::solidNv12(64, 36, 128, 128, 128);
  std::unique_ptr<ScreenRecordingOperation> operation = makeOperation();
};

TEST_F(ScreenRecordingOperationTest, AStartBringsUpTheScreenItsCompanionsAndTheLiveUploads) {
  start();
  auto recorder = state.screenCaptureRecorder;
  ASSERT_TRUE(recorder);
  EXPECT_TRUE(state.videoStartTimestamp);
  EXPECT_TRUE(state.preparationOverlayDismissedForCapture());
  ASSERT_TRUE(state.storedViewportDimensions);
  EXPECT_EQ(state.storedViewportDimensions->width, 320) << "made even for the service";
  EXPECT_EQ(state.storedViewportDimensions->height, 180);

  // The controls come up after the microphone step, on the main queue.
  const auto calls = companions.calls();
  const std::vector<std::string> expected{"dismissCountdown", "enableRecordingProtections",
                                          "startEventListening", "ensureMicrophoneCaptureActive",
                                          "installLiveRecordingUI"};
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);

  operation->waitForBackgroundWork();
  loop.runUntil([&] { return companions.called("startCamera"); }, 2s);
  EXPECT_TRUE(companions.called("startCamera"));
  std::lock_guard lock(mutex);
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].first, MultipartUploadKind::mainVideo);
  EXPECT_EQ(uploads[0].second, recorder->videoOutputURL());
  EXPECT_EQ(uploads[1].first, MultipartUploadKind::aiInferenceVideo);
  EXPECT_EQ(uploads[1].second.filename(), "ai-inference-video.mp4");
  EXPECT_EQ(log.count("MainVideoLiveMultipart: live upload session started recordingId=rec-1"), 1u);
}

TEST_F(ScreenRecordingOperationTest, AFailedStartTellsTheUserTheCaptureErrorsOwnMessage) {
  struct Case {
    const char* name;
    std::function<void(ScreenRecordingOperationTest&)> script;
    RecordingManagerError::Kind kind;
    std::string detail;
  };
  const Case cases[] = {
      {"the recorder cannot be built",
       [](ScreenRecordingOperationTest& t) {
         t.defaults->removeObject(std::string(RecordingState::kRecordingIdKey));
       },
       RecordingManagerError::Kind::initializationFailed,
       "Could not find recordingId to create file"},
      {"no frame in time", [](ScreenRecordingOperationTest&) {},
       RecordingManagerError::Kind::screenCaptureError, "Timeout waiting for first sample buffer"},
      {"the capture does not start",
       [](ScreenRecordingOperationTest& t) {
         t.provider.startError = MediaError(MediaError::kCaptureDomain, 9, "the display went away");
       },
       RecordingManagerError::Kind::screenCaptureError, "the display went away"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.script(*this);
    auto task =
        Task<>::detached([this](std::stop_token) { operation->initializeScreenCaptureRecorder(); });
    loop.runUntil([&] { return task.isFinished(); }, 5s);
    try {
      task.value();
      ADD_FAILURE() << "the start succeeded";
    } catch (const RecordingManagerError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.detail(), c.detail);
      EXPECT_NE(e.errorDescription().find(c.detail), std::string::npos) << e.errorDescription();
    }
    EXPECT_FALSE(state.screenCaptureRecorder);
    EXPECT_FALSE(companions.called("installLiveRecordingUI"));
    defaults->set(std::string(RecordingState::kRecordingIdKey), std::string("rec-1"));
    provider.startError.reset();
  }
}

TEST_F(ScreenRecordingOperationTest, PreflightRefusesWhatCannotBeCaptured) {
  struct Case {
    const char* name;
    std::function<void(ScreenRecordingOperationTest&)> script;
    std::optional<RecordingManagerError::Kind> kind;  // nothing: passes
    const char* line;
  };
  const Case cases[] = {
      {"permission missing", [](auto& t) { t.companions.access.granted = false; },
       RecordingManagerError::Kind::screenCapturePermissionDenied,
       "Pre-flight check failed: Screen recording permission not granted"},
      {"nothing visible", [](auto& t) { t.companions.access.contentVisible = false; },
       RecordingManagerError::Kind::screenContentUnavailable,
       "Pre-flight check failed: Screen content unavailable despite permission being granted"},
      {"display gone", [](auto& t) { t.state.displayId = 9; },
       RecordingManagerError::Kind::displayIdMissing,
       "Pre-flight check failed: Display 9 not found in shareable content"},
      {"content unreachable",
       [](auto& t) {
         t.provider.fake.failContentRequests(MediaError(MediaError::kCaptureDomain, 1, "no X"));
       },
       RecordingManagerError::Kind::permissionCheckFailed,
       "Pre-flight check failed: Unable to get shareable content - no X"},
      {"minimised window",
       [](auto& t) {
         t.window->frame = {0, 0, 0, 0};
       },
       RecordingManagerError::Kind::invalidDimensions,
       "Pre-flight check failed: Window has invalid dimensions: 0.0x0.0"},
      {"window closed meanwhile", [](auto& t) { t.state.window->windowID = 78; }, std::nullopt,
       "Pre-flight check: Window 78 not found in current shareable content"},
      {"all fine", [](auto&) {}, std::nullopt, "Pre-flight: All dimensions validated successfully"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    companions.access = {};
    provider.fake.failContentRequests(std::nullopt);
    window->frame = {10, 10, 200, 100};
    state.displayId = 1;
    state.window = std::make_shared<CaptureWindow>(*window);
    log.clear();
    c.script(*this);
    try {
      operation->performPreflightValidation(*state.displayId, state.window);
      EXPECT_FALSE(c.kind);
    } catch (const RecordingManagerError& e) {
      ASSERT_TRUE(c.kind);
      EXPECT_EQ(e.kind(), *c.kind);
    }
    EXPECT_EQ(log.count(c.line), 1u);
  }
}

// One measure of the pause, the screen recorder's, reaches the microphone,
// the camera and system audio alike.
TEST_F(ScreenRecordingOperationTest, ThePauseTheScreenRecorderMeasuredIsHandedToEveryTrack) {
  start();
  operation->pauseRecording();
  const auto pausedAt = state.screenCaptureRecorder->pauseStartHostSeconds();
  ASSERT_TRUE(pausedAt);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  operation->resumeRecording();
  const auto span = state.screenCaptureRecorder->lastPauseSeconds();
  ASSERT_TRUE(span);
  EXPECT_GE(*span, 0.03);
  EXPECT_EQ(companions.pauseStarts,
            (std::vector<std::optional<double>>{pausedAt, pausedAt, pausedAt}));
  EXPECT_EQ(companions.pauseSpans, (std::vector<std::optional<double>>{span, span, span}));
}

TEST_F(ScreenRecordingOperationTest, PauseResumeAndRestartStopAtTheFirstFailure) {
  EXPECT_THROW(operation->pauseRecording(), RecordingManagerError);
  EXPECT_TRUE(companions.calls().empty()) << "nothing is paused without a recorder";

  start();
  operation->pauseRecording();
  companions.failMicrophoneResume = true;
  EXPECT_THROW(operation->resumeRecording(), RecordingManagerError);
  EXPECT_FALSE(state.screenCaptureRecorder->isPaused()) << "the screen was resumed first";
  EXPECT_FALSE(companions.called("resumeCamera"));
  EXPECT_FALSE(companions.called("resumeSystemAudio"));

  operation->waitForBackgroundWork();
  ASSERT_TRUE(aiRecorder->isCapturing());
  companions.failMicrophoneRestart = true;
  EXPECT_THROW(operation->restartRecording(), RecordingManagerError);
  EXPECT_EQ(state.screenCaptureRecorder->videoOutputURL().filename().string().rfind(
                "video-restarted-", 0),
            0u);
  EXPECT_TRUE(companions.called("restartCamera"));
  EXPECT_FALSE(companions.called("resetSystemAudioForRestart"));
  EXPECT_TRUE(aiRecorder->isCapturing()) << "the AI video keeps the old take";
}

TEST_F(ScreenRecordingOperationTest, ControlsLeftMarkedUpWithAFadedBarAreInstalledAgain) {
  state.captureRegion = Rect{100, 50, 300, 200};
  operation->installLiveRecordingUIIfNeeded();
  EXPECT_TRUE(ScreenRecordingOperation::liveRecordingUIInstalled());
  companions.bar.alpha = 0.5;
  operation->installLiveRecordingUIIfNeeded();
  EXPECT_EQ(log.count({Logger::kWarningLevel,
                       "[LIVE_UI] Stale live-recording UI flag with hidden "
                       "bar — reinstalling controls"}),
            1u);
  operation->installLiveRecordingUIIfNeeded();  // the bar is up: only brought to the front

  // A window recording darkens around the window where it is now.
  state.window = window;
  companions.shownWindow = Rect{10, 20, 640, 400};
  companions.bar.visible = false;
  operation->installLiveRecordingUIIfNeeded();
  EXPECT_EQ(companions.scrims.size(), 3u);
  EXPECT_EQ(companions.scrims[0], (Rect{100, 50, 300, 200}));
  EXPECT_EQ(companions.scrims[2], (Rect{10, 20, 640, 400}));

  ScreenRecordingOperation::clearLiveRecordingUIFlag();
  loop.runPending();
  EXPECT_FALSE(ScreenRecordingOperation::liveRecordingUIInstalled());
}

TEST_F(ScreenRecordingOperationTest, LiveUploadsAreSkippedWithTheirReasons) {
  struct Case {
    const char* name;
    std::function<void(ScreenRecordingOperationTest&)> script;
    const char* line;
  };
  const Case cases[] = {
      {"no handle", [](auto& t) { t.state.aiInferenceVideoUpload.reset(); },
       "AIInferenceVideoLiveMultipart: skipping live upload — multipart=false team=true "
       "recordingId=true fileReady=false"},
      {"empty storage key",
       [](auto& t) {
         t.state.aiInferenceVideoUpload = std::make_shared<const MultipartUploadHandle>(
             MultipartUploadHandle{"upload-1", "", "video/mp4"});
       },
       "AIInferenceVideoLiveMultipart: skipping live upload — multipart=false team=true "
       "recordingId=true fileReady=false"},
      {"no recording id",
       [](auto& t) { t.defaults->removeObject(std::string(RecordingState::kRecordingIdKey)); },
       "AIInferenceVideoLiveMultipart: skipping live upload — multipart=true team=true "
       "recordingId=false fileReady=false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    state.aiInferenceVideoUpload = state.mainVideoUpload;
    c.script(*this);
    operation->startAiInferenceLiveUploadIfNeeded();
    EXPECT_EQ(log.count(c.line), 1u);
  }
  operation->startCameraVideoLiveUploadIfNeeded();
  EXPECT_EQ(log.count("CameraVideoLiveMultipart: skipping live upload — multipart=false team=true "
                      "recordingId=false fileReady=false"),
            1u);
  EXPECT_TRUE(uploads.empty());
}

TEST_F(ScreenRecordingOperationTest, ATerminalWriterErrorFinishesTheRecordingWithItsMessage) {
  start();
  auto writer =
      std::dynamic_pointer_cast<FakeAssetWriter>(state.screenCaptureRecorder->assetWriter());
  ASSERT_TRUE(writer);
  writer->failAppends(1, MediaError(MediaError::kWriterDomain, 5, "encoder lost"));
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (companions.finished().empty() && std::chrono::steady_clock::now() < deadline) {
    provider.fake.streams().front()->deliver(
        FakeCaptureStream::frame(picture, MediaTime::hostNow()));
    loop.runUntil([] { return false; }, 20ms);
  }
  const auto finished = companions.finished();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].kind(), RecordingManagerError::Kind::hardwareEncoderError);
  EXPECT_EQ(finished[0].detail(), "encoder lost") << "the writer's own error";
}

}  // namespace
}  // namespace quendix

namespace quendix {
namespace {

// The microphone's files, as the audio side would leave them.
class MicrophoneCompanions final : public test::InertScreenCompanions {
 public:
  std::optional<MicrophoneFiles> files;
  bool enabled = true;
  bool hasMicrophoneRecorder() override { return true; }
  bool microphoneRecordingEnabled() override { return enabled; }
  std::optional<MicrophoneFiles> completeMicrophone() override { return files; }
};

void writeBytes(const std::filesystem::path& file, std::size_t count) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << std::string(count, 'x');
}

TEST_F(ScreenRecordingOperationTest, ACompletionKeepsWhatCanBeUsedAndSaysWhatWasLost) {
  MicrophoneCompanions microphone;
  ScreenRecordingOperation::Environment env(
      state, *tempFiles, provider,
      [this](const ScreenCaptureRecorder::Target& t) {
        return ScreenCaptureRecorder::make(recorderEnvironment(), t);
      },
      aiRecorder, microphone,
      [](MultipartUploadKind kind, const std::string& team, const std::string& id,
         const std::string& upload, const std::string& key, const std::filesystem::path& file) {
        return LiveMultipartUploadSession::make(kind, team, id, upload, key, file,
                                                std::make_shared<NoEndpoints>());
      });
  operation = std::make_unique<ScreenRecordingOperation>(env);
  state.mainVideoUpload.reset();
  start();
  auto recorder = state.screenCaptureRecorder;
  const auto micFile = folder / "mic.m4a";
  writeBytes(micFile, 1023);  // one byte short of a usable file
  microphone.files = ScreenRecordingCompanions::MicrophoneFiles{folder / "spoken.m4a", micFile};

  // The writer failed mid-way, after some of the video was on disk.
  writeBytes(recorder->videoOutputURL(), 4096);
  std::dynamic_pointer_cast<FakeAssetWriter>(recorder->assetWriter())
      ->failNow(MediaError(MediaError::kPosixDomain, ENOSPC, "No space left on device"));
  auto files = operation->completeScreenRecording(recorder);
  EXPECT_EQ(files.video, recorder->videoOutputURL());
  EXPECT_FALSE(files.microphoneAudio);
  EXPECT_FALSE(files.spokenAudio);
  EXPECT_EQ(files.notices,
            (std::vector<std::string>{ScreenRecordingOperation::kPartialVideoNotice,
                                      ScreenRecordingOperation::kMicrophoneLostNotice}));
  EXPECT_FALSE(state.microphoneWasEnabledForSession);
  EXPECT_EQ(log.count("[SCREEN_OPERATION] Video could not be finalized — keeping the partial file "
                      "video.mp4: No space left on device"),
            1u);
  EXPECT_EQ(log.count({Logger::kErrorLevel, "[ERROR_ANALYSIS] Specific cause: Disk full"}), 1u);

  // Without any data there is nothing to keep.
  std::filesystem::remove(recorder->videoOutputURL());
  try {
    operation->completeScreenRecording(recorder);
    ADD_FAILURE() << "completed without a video";
  } catch (const RecordingManagerError& e) {
    EXPECT_EQ(e.kind(), RecordingManagerError::Kind::recordingCompletionFailed);
    EXPECT_EQ(e.detail(), "Screen recording completion failed: No space left on device");
  }
  operation->waitForBackgroundWork();  // before `microphone` goes
}

}  // namespace
}  // namespace quendix
