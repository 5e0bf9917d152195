#include <gtest/gtest.h>

#include "Services/Recording/ScreenRecordingOperation.h"
#include "foundation/UserDefaults.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "platform/screen_capture/XTestWindows.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/video_writer/MediaProbe.h"
#include "platform/video_writer/linux/FfmpegAssetWriter.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingState.h"
#include "support/InertRecordingNeighbours.h"
#include "support/MachineProcesses.h"
#include "upload/UploadIntegrationFixture.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// A recording of the private X display through the operation, the
// recorders and the FFmpeg writer, uploading live to the local service.
class ScreenRecordingOperationIntegration : public test::UploadIntegrationFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.isRunning()) << "Xvfb and openbox are needed (scripts/install-deps.sh)";
    ASSERT_TRUE(windows.isConnected());
    state.displayId = provider.shareableContent(false, false).displays.at(0)->displayID;
  }
  void TearDown() override {
    for (auto* s : {&state.mainVideoLiveUploadSession, &state.aiInferenceLiveUploadSession}) {
      if (*s) (*s)->cancelPolling();
    }
    if (state.screenCaptureRecorder) state.screenCaptureRecorder->cancel();
    aiRecorder->cancel();
    windows.stopAnimation();
  }

  std::unique_ptr<ScreenRecordingOperation> makeOperation() {
    ScreenRecordingOperation::Environment env(
        state, tempFiles, provider,
        [this](const ScreenCaptureRecorder::Target& t) {
          ScreenCaptureRecorder::Environment e(provider, writers(), state, tempFiles, *settings);
          return ScreenCaptureRecorder::make(std::move(e), t);
        },
        aiRecorder, companions,
        [this](MultipartUploadKind kind, const std::string& team, const std::string& id,
               const std::string& upload, const std::string& key,
               const std::filesystem::path& file) {
          return LiveMultipartUploadSession::make(kind, team, id, upload, key, file, api);
        });
    return std::make_unique<ScreenRecordingOperation>(env);
  }
  static AssetWriterFactory writers() {
    return [](const std::filesystem::path& url, AssetWriter::FileType type) {
      return std::shared_ptr<AssetWriter>(FfmpegAssetWriter::make(url, type));
    };
  }

  // Starts, records `span` (pausing in the middle for `pause` when given,
  // the AI-inference video with it, as the recording manager does) and
  // completes; returns the main video.
  std::filesystem::path record(std::chrono::milliseconds span,
                               std::optional<std::chrono::milliseconds> pause = std::nullopt) {
    run<int>([&] {
      operation->initializeScreenCaptureRecorder();
      return 0;
    });
    auto recorder = state.screenCaptureRecorder;
    // The video starts at its first frame, a moment before the start
    // returns (more on a busy machine): the span is counted from the return.
    if (const auto zero = state.videoFirstFrameHostTime()) {
      leadSeconds = std::max(0.0, Clock::current().hostTimeSeconds() - *zero);
    }
    loop.runUntil([] { return false; }, span / 2);
    if (pause) {
      run<int>([&] {
        operation->pauseRecording();
        aiRecorder->pause();
        return 0;
      });
      loop.runUntil([] { return false; }, *pause);
      run<int>([&] {
        operation->resumeRecording();
        aiRecorder->resume();
        return 0;
      });
    }
    loop.runUntil([] { return false; }, span / 2);
    return run<std::filesystem::path>([&] {
      operation->waitForBackgroundWork();
      auto files = operation->completeScreenRecording(recorder);
      aiRecorder->stopCapture();
      aiFile = aiRecorder->finishWriting();
      return files.video;
    });
  }

  test::PrivateXDisplay display;
  test::XTestWindows windows{display.name()};
  X11ScreenCaptureProvider provider{display.name()};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::unique_ptr<UserDefaults> settings = UserDefaults::inMemory();
  RecordingState state{*defaults};
  TempFileManager tempFiles{dir.path(), nullptr, test::machineProcesses()};
  std::shared_ptr<AIInferenceVideoRecorder> aiRecorder =
      AIInferenceVideoRecorder::make({provider, writers(), tempFiles, *settings});
  test::InertScreenCompanions companions;
  std::unique_ptr<ScreenRecordingOperation> operation = makeOperation();
  std::optional<std::filesystem::path> aiFile;
  double leadSeconds = 0;  // of the last recording's video before its start returned
};

TEST_F(ScreenRecordingOperationIntegration, ADisplayAWindowAndAnAreaRecord) {
  const xcb_window_t w = windows.create(100, 120, 640, 360, 0x336699);
  windows.animate(w, 640, 360);
  std::shared_ptr<CaptureWindow> window;
  for (int i = 0; i < 50 && !window; ++i) {
    for (const auto& candidate : provider.shareableContent(false, true).windows) {
      if (candidate->windowID == w) window = candidate;
    }
    if (!window) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(window) << "the window manager shows the window";

  struct Case {
    const char* name;
    std::function<void(RecordingState&)> target;
    int width, height;
  };
  const Case cases[] = {
      {"display", [](RecordingState&) {}, 1920, 1080},
      // The window with its frame from the window manager, in even pixels.
      {"window", [&](RecordingState& s) { s.window = window; },
       static_cast<int>(window->frame.width) / 2 * 2,
       static_cast<int>(window->frame.height) / 2 * 2},
      {"area",
       [](RecordingState& s) {
         s.captureRegion = Rect{300, 200, 400, 300};
       },
       400, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.window.reset();
    state.captureRegion.reset();
    state.screenCaptureRecorder.reset();
    c.target(state);
    defaults->set(std::string(RecordingState::kRecordingIdKey), std::string("rec-") + c.name);
    const auto file = record(1500ms);
    const auto probed = test::probeVideo(file);
    ASSERT_TRUE(probed.opened);
    EXPECT_EQ(probed.width, c.width);
    EXPECT_EQ(probed.height, c.height);
    EXPECT_NEAR(probed.durationSeconds, 1.5 + leadSeconds, 0.4);
    EXPECT_EQ(probed.decodeErrors, 0);
    ASSERT_TRUE(aiFile);
    EXPECT_TRUE(test::probeVideo(*aiFile).opened);
  }
}

TEST_F(ScreenRecordingOperationIntegration, APauseLeavesNoGapAndTheLiveUploadsStoreTheFiles) {
  const auto started = startRecording();
  defaults->set(std::string(RecordingState::kRecordingIdKey), started.recording_id);
  state.currentTeamId = "team-1";
  state.mainVideoUpload = std::make_shared<const MultipartUploadHandle>(started.main_video);
  state.aiInferenceVideoUpload =
      std::make_shared<const MultipartUploadHandle>(started.ai_inference_video_multipart);
  const xcb_window_t w = windows.create(200, 200, 960, 540, 0x996633);
  windows.animate(w, 960, 540);

  const auto file = record(2000ms, 1500ms);
  const auto probed = test::probeVideo(file);
  ASSERT_TRUE(probed.opened);
  EXPECT_NEAR(probed.durationSeconds, 2.0 + leadSeconds, 0.4) << "the pause is not in the video";
  // A moving screen: the time line has no hole where the pause was.
  double largestStep = 0;
  for (std::size_t i = 1; i < probed.packets.size(); ++i) {
    const double step = double(probed.packets[i].pts - probed.packets[i - 1].pts) *
                        probed.timeBaseNum / probed.timeBaseDen;
    largestStep = std::max(largestStep, step);
  }
  EXPECT_LT(largestStep, 0.5) << "the 1.5 s pause left a hole";

  ASSERT_TRUE(aiFile);
  struct Upload {
    std::shared_ptr<LiveMultipartUploadSession> session;
    std::filesystem::path file;
  };
  for (const Upload& u : {Upload{state.mainVideoLiveUploadSession, file},
                          Upload{state.aiInferenceLiveUploadSession, *aiFile}}) {
    ASSERT_TRUE(u.session);
    const auto key = run<std::string>([&] { return u.session->finalizeAndCompleteMultipart(); });
    const auto object = storage.objectFile(key);
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(sha256(*object), sha256(u.file)) << u.file.filename();
  }
}

// Both videos hold the recorded span with the pause cut out, the main one
// to the stop, the AI-inference one to its last frame (a quarter second
// apart at most). A still screen is where a writer fills time by itself.
TEST_F(ScreenRecordingOperationIntegration, AfterAPauseBothVideosHoldTheSameSpan) {
  const xcb_window_t w = windows.create(200, 200, 960, 540, 0x669933);
  struct Case {
    const char* name;
    bool moving;
    std::optional<std::chrono::milliseconds> pause;
  };
  const Case cases[] = {
      {"still, no pause", false, std::nullopt},
      {"still, paused", false, 2000ms},
      {"moving, paused", true, 2000ms},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.moving) windows.animate(w, 960, 540);
    state.screenCaptureRecorder.reset();
    defaults->set(std::string(RecordingState::kRecordingIdKey), "rec-span-" + std::to_string(++n));
    const auto main = test::probeVideo(record(4000ms, c.pause));
    windows.stopAnimation();
    ASSERT_TRUE(main.opened);
    ASSERT_TRUE(aiFile);
    const auto ai = test::probeVideo(*aiFile);
    ASSERT_TRUE(ai.opened);
    EXPECT_NEAR(main.durationSeconds, 4.0, 0.5) << "main: nothing lost, the pause cut out";
    EXPECT_NEAR(ai.durationSeconds, main.durationSeconds, 0.5)
        << "the AI-inference video records the same span";
  }
}

}  // namespace
}  // namespace quendix
