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
    folder_ =
        std::filesystem::temp_directory_path() / ("quendix-camera-" + std::to_string(::getpid()));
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
  // Hands one frame, taken now or at `takenAt` (host seconds), to the
  // recorder and waits until it was handled.
  void frame(CameraRecorder& recorder, std::optional<double> takenAt = std::nullopt) {
    cameras_->deliverFrame("desk",
                           takenAt ? MediaTime::makeWithSeconds(*takenAt, MediaTime::kHostTimescale)
                                   : MediaTime::hostNow());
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
  SharedCameraCaptureSession session_{
      {cameras_, [] { return std::optional<std::string>("desk"); }}};
  std::unique_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
  RecordingState state_{*defaults_};
  std::vector<std::shared_ptr<FakeAssetWriter>> writers_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::filesystem::path folder_;
};

// The file starts at 0 and every picture stands at the moment it was taken:
// a late first picture is not stretched back to the start.
TEST_F(CameraRecorderTest, TheFileStartsAtZeroAndTheFirstPictureWhereItWasTaken) {
  struct Case {
    const char* name;
    bool zeroFromAnotherTrack;
    std::vector<double> taken;  // seconds after the zero the other track set
    std::vector<double> times;  // in the file
    std::vector<double> durations;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"camera first", false, {0, 0.033}, {0, 0.033}, {1.0 / 30, 1.0 / 30}, nullptr},
      {"first picture within a frame of the start",
       true,
       {0.02, 0.053},
       {0, 0.053},
       {1.0 / 30, 1.0 / 30},
       nullptr},
      {"first picture 3 s late: black until it",
       true,
       {3.0, 3.033},
       {0, 3.0, 3.033},
       {3.0, 1.0 / 30, 1.0 / 30},
       "CameraRecorder: first picture taken 3.000s after the start; black before it"},
      {"a picture taken before the start stands until the first after it",
       true,
       {-0.3, -0.2, 2.0},
       {0, 2.0},
       {2.0, 1.0 / 30},
       "CameraRecorder: first picture taken 2.000s after the start; the picture before the start "
       "before it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double zero = hostSeconds();
    state_.setCompanionTimelineStartMediaTime(std::nullopt);
    if (c.zeroFromAnotherTrack) state_.setCompanionTimelineStartMediaTime(zero);
    auto recorder = started();
    for (const double t : c.taken) frame(*recorder, zero + t);
    EXPECT_TRUE(recorder->waitForFirstFrame(0s));
    const auto appended = writer().appended();
    ASSERT_EQ(appended.size(), c.times.size());
    for (std::size_t i = 0; i < appended.size(); ++i) {
      EXPECT_NEAR(appended[i].presentationTimeStamp().seconds(), c.times[i], 2e-3) << i;
      EXPECT_NEAR(appended[i].duration().seconds(), c.durations[i], 2e-3) << i;
    }
    EXPECT_EQ(writer().sessionStart(), MediaTime::zero());
    EXPECT_EQ(state_.companionTimelineStartMediaTime(), zero);
    if (c.logged) {
      EXPECT_TRUE(log_.find(c.logged));
    }
    recorder->stopRecording();
  }
}

// Pictures are placed by the time the camera took them, not by when they
// reached the recorder: a busy machine hands them over late and unevenly.
TEST_F(CameraRecorderTest, PicturesStandWhereTheirStampsPutThem) {
  auto recorder = started();
  const double zero = hostSeconds();
  frame(*recorder, zero);
  // Arrivals 0.9, 0.85, 1.0, 0.91 and 1.0 s after the picture was taken.
  const std::vector<std::chrono::milliseconds> waits = {1000ms, 50ms, 250ms, 10ms, 190ms};
  for (std::size_t i = 0; i < waits.size(); ++i) {
    clock_.advance(waits[i]);
    frame(*recorder, zero + 0.1 * static_cast<double>(i + 1));
  }
  const auto t = times();
  ASSERT_EQ(t.size(), 6u);
  for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], 0.1 * static_cast<double>(i), 2e-3);
}

// The camera cuts the pause the recording measured, the main video's, however
// late the pause and the resume reach it and its pictures: what was taken
// before the pause stays, what was taken in it goes.
TEST_F(CameraRecorderTest, APauseCutsTheSpanTheRecordingMeasured) {
  auto recorder = started();
  const double zero = hostSeconds();
  frame(*recorder, zero);
  frame(*recorder, zero + 1.0);
  clock_.advance(1100ms);
  // The recording paused at 1.05 s; the camera hears of it at 1.1 s.
  recorder->pauseRecording(zero + 1.05);
  frame(*recorder, zero + 1.04);  // taken before the pause, arriving after it
  frame(*recorder, zero + 1.2);   // taken in the pause
  clock_.advance(3s);
  recorder->resumeRecording(2.0);  // the main video cut 2 s
  frame(*recorder, zero + 2.9);    // taken in the pause, arriving after the resume
  frame(*recorder, zero + 3.1);
  frame(*recorder, zero + 4.1);
  const auto t = times();
  ASSERT_EQ(t.size(), 5u);
  EXPECT_NEAR(t[2], 1.04, 2e-3);
  EXPECT_NEAR(t[3], 1.1, 2e-3) << "3.1 s less the 2 s cut";
  EXPECT_NEAR(t[4], 2.1, 2e-3);
  EXPECT_TRUE(log_.find("Pausing camera recording"));
  EXPECT_TRUE(log_.find("Resuming camera recording — 2.000 s cut"));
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
            (std::vector<std::string>{
                "start", "fail: The camera was disconnected during recording.", "stop"}));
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
  EXPECT_EQ(
      delegate_->events,
      (std::vector<std::string>{"start", "fail: Camera writer failed: The disk is full.", "stop"}));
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
  env.createTempFile = [](std::string_view, std::string_view,
                          std::string_view) -> std::filesystem::path {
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
