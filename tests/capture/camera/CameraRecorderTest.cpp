#include <gtest/gtest.h>

#include "capture/camera/CameraRecorder.h"
#include "capture/camera/CameraRecordingError.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/camera/fake/FakeCameraSystem.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

class RecordingDelegate final : public CameraRecorderDelegate {
 public:
  void cameraRecorderDidStartRecording(CameraRecorder&) override { events.push_back("start"); }
  void cameraRecorderDidStopRecording(CameraRecorder&) override { events.push_back("stop"); }
  void cameraRecorderDidFail(CameraRecorder&, std::exception_ptr error) override {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      events.push_back(std::string("fail: ") + e.what());
    }
  }
  std::vector<std::string> events;
};

// A recorder over a fake camera and an in-memory writer, on a virtual clock
// that stamps frames and places them on the companion timeline.
class CameraRecorderTest : public ::testing::Test {
 protected:
  CameraRecorderTest() {
    cameras_->addCamera({"desk", "Desk Camera"});
    folder_ = std::filesystem::temp_directory_path() / ("quendix-camera-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  ~CameraRecorderTest() override {
    loop_.runPending();
    std::filesystem::remove_all(folder_);
  }

  CameraRecorder::Environment environment() {
    CameraRecorder::Environment env;
    env.session = &session_;
    env.writerFactory = FakeAssetWriter::factory(&writers_);
    env.state = &state_;
    env.createTempFile = [this](std::string_view name, std::string_view ext, std::string_view id) {
      return folder_ / (std::string(id) + "-" + std::string(name) + "." + std::string(ext));
    };
    env.selectedCameraSource = [this] { return preference_; };
    return env;
  }
  std::shared_ptr<CameraRecorder> started() {
    auto recorder = CameraRecorder::make("rec-1", environment());
    recorder->setDelegate(delegate_);
    recorder->startRecording();
    return recorder;
  }
  // Hands one frame to the recorder and waits until it was handled.
  void frame(CameraRecorder& recorder) {
    cameras_->deliverFrame("desk", MediaTime::hostNow());
    (void)recorder.outputURL();  // a round trip through the recorder's queue
  }
  FakeAssetWriter& writer() { return *writers_.back(); }
  std::vector<double> times() {
    std::vector<double> out;
    for (const auto& s : writer().appended()) out.push_back(s.presentationTimeStamp().seconds());
    return out;
  }
  double hostSeconds() { return Clock::current().hostTimeSeconds(); }

  MainLoop loop_;
  VirtualClock clock_;
  ScopedClock scoped_{clock_};
  test::LogCapture log_;
  std::shared_ptr<FakeCameraSystem> cameras_ = std::make_shared<FakeCameraSystem>();
  std::optional<std::string> preference_ = "desk";
  SharedCameraCaptureSession session_{{cameras_, [] { return std::optional<std::string>("desk"); }}};
  std::unique_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
  RecordingState state_{*defaults_};
  std::vector<std::shared_ptr<FakeAssetWriter>> writers_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::filesystem::path folder_;
};

TEST_F(CameraRecorderTest, FirstFrameSitsAtZeroAndFillsTheTimeSinceTheCompanionStart) {
  struct Case {
    const char* name;
    std::optional<double> microphoneLead;  // seconds the microphone delivered earlier
    double firstDuration;
    double secondTime;
  };
  const std::vector<Case> cases = {
      {"microphone 2 s earlier", 2.0, 2.0, 2.033},
      {"camera first", std::nullopt, 1.0 / 30, 0.033},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_.setCompanionTimelineStartMediaTime(std::nullopt);
    if (c.microphoneLead) state_.setCompanionTimelineStartMediaTime(hostSeconds() - *c.microphoneLead);
    auto recorder = started();
    frame(*recorder);
    EXPECT_TRUE(recorder->waitForFirstFrame(0s));
    clock_.advance(33ms);
    frame(*recorder);
    const auto appended = writer().appended();
    ASSERT_EQ(appended.size(), 2u);
    EXPECT_EQ(appended[0].presentationTimeStamp(), MediaTime::zero());
    EXPECT_NEAR(appended[0].duration().seconds(), c.firstDuration, 1e-3);
    EXPECT_NEAR(appended[1].presentationTimeStamp().seconds(), c.secondTime, 2e-3);
    EXPECT_EQ(writer().sessionStart(), MediaTime::zero());
    ASSERT_TRUE(state_.companionTimelineStartMediaTime());
    recorder->stopRecording();
  }
  EXPECT_TRUE(log_.find("CameraRecorder: first frame appended — pts=0.000s duration=2.000s "
                        "elapsed=2.000s"));
}

TEST_F(CameraRecorderTest, PauseLeavesNoGapAndEqualTimesAreBumped) {
  auto recorder = started();
  frame(*recorder);
  clock_.advance(1s);
  frame(*recorder);  // at 1 s
  recorder->pauseRecording();
  (void)recorder->outputURL();  // the pause is anchored when its job runs
  clock_.advance(5s);
  frame(*recorder);  // dropped while paused
  clock_.advance(5s);
  recorder->resumeRecording();
  clock_.advance(33ms);
  frame(*recorder);  // 1.033 s: the 10 s pause is cut out
  frame(*recorder);  // same instant: bumped by 1/600 s
  const auto t = times();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_NEAR(t[1], 1.0, 2e-3);
  EXPECT_NEAR(t[2], 1.033, 2e-3);
  EXPECT_NEAR(t[3] - t[2], 1.0 / 600, 1e-6);
}

TEST_F(CameraRecorderTest, UnplugIsReportedOnceAndTheFileKeepsWhatWasWritten) {
  auto recorder = started();
  frame(*recorder);
  cameras_->unplug("desk");
  cameras_->unplug("desk");
  (void)recorder->outputURL();
  const auto url = recorder->stopRecording();
  loop_.runPending();
  EXPECT_EQ(delegate_->events,
            (std::vector<std::string>{"start", "fail: The camera was disconnected during recording.",
                                      "stop"}));
  EXPECT_EQ(log_.count("CameraRecorder: camera desk was disconnected mid-recording"), 1u);
  ASSERT_TRUE(url);
  EXPECT_EQ(writer().status(), AssetWriterStatus::completed);
  EXPECT_EQ(writer().appended().size(), 1u);
}

TEST_F(CameraRecorderTest, WriterFailureIsReportedOnceAndStopStillReturnsTheFile) {
  auto recorder = started();
  frame(*recorder);
  writer().failNow(MediaError(MediaError::kWriterDomain, 28, "The disk is full."));
  frame(*recorder);
  frame(*recorder);
  std::optional<std::filesystem::path> url;
  EXPECT_NO_THROW(url = recorder->stopRecording());
  EXPECT_TRUE(url);
  loop_.runPending();
  EXPECT_EQ(delegate_->events,
            (std::vector<std::string>{"start", "fail: Camera writer failed: The disk is full.",
                                      "stop"}));
  EXPECT_EQ(log_.count("writer entered .failed mid-recording"), 1u);
}

TEST_F(CameraRecorderTest, StopReleasesTheCameraAndRestartBeginsAgainAtZero) {
  auto recorder = started();
  EXPECT_TRUE(session_.snapshot().isRecordingActive);
  frame(*recorder);
  clock_.advance(2s);
  frame(*recorder);
  recorder->restartRecording();
  ASSERT_EQ(writers_.size(), 2u);
  EXPECT_FALSE(recorder->waitForFirstFrame(0s));
  state_.setCompanionTimelineStartMediaTime(std::nullopt);  // the recording state's own restart
  clock_.advance(1s);
  frame(*recorder);
  EXPECT_EQ(times(), std::vector<double>{0.0});
  EXPECT_TRUE(session_.snapshot().isRecordingActive);

  const auto url = recorder->stopRecording();
  EXPECT_EQ(url, folder_ / "rec-1-camera-video.mp4");
  EXPECT_EQ(writer().status(), AssetWriterStatus::completed);
  EXPECT_FALSE(session_.snapshot().isRunning);
}

TEST_F(CameraRecorderTest, DisabledRecorderDoesNothing) {
  preference_ = std::nullopt;
  auto recorder = CameraRecorder::make("rec-1", environment());
  EXPECT_FALSE(recorder->isRecordingEnabled());
  recorder->startRecording();
  EXPECT_TRUE(recorder->waitForFirstFrame(0s));
  EXPECT_EQ(recorder->stopRecording(), std::nullopt);
  EXPECT_EQ(cameras_->opens("desk"), 0);
  EXPECT_TRUE(writers_.empty());
}

TEST_F(CameraRecorderTest, FailedStartReleasesTheCamera) {
  auto env = environment();
  env.createTempFile = [](std::string_view, std::string_view, std::string_view) -> std::filesystem::path {
    throw Error("Could not make the recording folder");
  };
  auto recorder = CameraRecorder::make("rec-1", env);
  recorder->setDelegate(delegate_);
  EXPECT_THROW(recorder->startRecording(), Error);
  const auto s = session_.snapshot();
  EXPECT_FALSE(s.isRecordingActive);
  EXPECT_FALSE(s.isRunning);
  loop_.runPending();
  EXPECT_EQ(delegate_->events,
            std::vector<std::string>{"fail: Could not make the recording folder"});
}

TEST_F(CameraRecorderTest, CancelDropsTheFileAndReleasesTheCamera) {
  auto recorder = started();
  frame(*recorder);
  recorder->cancelRecording();
  (void)recorder->outputURL();
  EXPECT_EQ(writer().status(), AssetWriterStatus::cancelled);
  EXPECT_FALSE(session_.snapshot().isRunning);
  loop_.runPending();
  EXPECT_EQ(delegate_->events, (std::vector<std::string>{"start", "stop"}));
}

}  // namespace
}  // namespace quendix
