#include <gtest/gtest.h>

#include <thread>

#include "capture/camera/CameraRecordingOperation.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/camera/fake/FakeCameraSystem.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

class CameraOperationTest : public ::testing::Test {
 protected:
  CameraOperationTest() {
    cameras_->addCamera({"desk", "Desk Camera"});
    defaults_->set(std::string(RecordingState::kRecordingIdKey), std::string("rec-9"));
    folder_ = std::filesystem::temp_directory_path() / ("quendix-camop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    CameraRecordingOperation::Environment env;
    env.state = &state_;
    env.makeRecorder = [this](const std::string& id) {
      CameraRecorder::Environment r;
      r.session = &session_;
      r.writerFactory = FakeAssetWriter::factory(&writers_);
      r.state = &state_;
      r.createTempFile = [this](std::string_view name, std::string_view ext, std::string_view rid) {
        if (failFiles_) throw Error("No space left on device");
        return folder_ / (std::string(rid) + "-" + std::string(name) + "." + std::string(ext));
      };
      r.selectedCameraSource = [this] { return preference_; };
      return CameraRecorder::make(id, r);
    };
    env.startCameraVideoLiveUploadIfNeeded = [this] { ++liveUploads_; };
    env.hideCameraPreview = [this] { ++bubbleHidden_; };
    env.currentPhase = [this] { return phase_; };
    env.emit = [this](RecordingEvent e) { events_.push_back(e); };
    operation_ = CameraRecordingOperation::make(env);
  }
  ~CameraOperationTest() override {
    loop_.runPending();
    std::filesystem::remove_all(folder_);
  }

  // Runs the blocking start on a worker as the screen recording does,
  // feeding frames (or letting time pass) until it returns.
  void startOnWorker(bool feedFrames) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      operation_->startCameraRecordingBeforeAudio();
      done = true;
    });
    while (!done) {
      if (feedFrames) {
        cameras_->deliverFrame("desk", MediaTime::hostNow());
      } else {
        // Only once the recorder has started, so that the start's own
        // time-out is not run out while a slow machine is still starting.
        loop_.runPending();
        if (log_.find("Recorder reported start")) clock_.advance(200ms);
      }
      std::this_thread::sleep_for(1ms);
    }
    worker.join();
    loop_.runPending();
  }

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
  std::filesystem::path folder_;
  bool failFiles_ = false;
  int liveUploads_ = 0;
  int bubbleHidden_ = 0;
  std::optional<RecordingSession::Phase> phase_ = RecordingSession::Phase::recording;
  std::vector<RecordingEvent> events_;
  std::shared_ptr<CameraRecordingOperation> operation_;
};

TEST_F(CameraOperationTest, CameraOffContinuesWithoutWebcam) {
  preference_ = std::nullopt;
  operation_->startCameraRecordingBeforeAudio();
  EXPECT_TRUE(log_.find("Camera recording disabled — continuing without webcam"));
  EXPECT_FALSE(state_.cameraRecorder);
  EXPECT_TRUE(writers_.empty());
  EXPECT_EQ(liveUploads_, 0);
}

TEST_F(CameraOperationTest, StartsOnceAndUploadsLive) {
  startOnWorker(true);
  ASSERT_TRUE(state_.cameraRecorder);
  const auto recorder = state_.cameraRecorder;
  EXPECT_TRUE(log_.find("Camera recording started"));
  EXPECT_TRUE(log_.find("[CAMERA_OPERATION] Recorder reported start"));
  EXPECT_FALSE(log_.find("first frame was not written"));
  EXPECT_EQ(liveUploads_, 1);

  operation_->startCameraRecordingBeforeAudio();
  EXPECT_TRUE(log_.find("Camera recording already started — skipping duplicate start"));
  EXPECT_EQ(state_.cameraRecorder, recorder);
  EXPECT_EQ(liveUploads_, 1);
  EXPECT_EQ(cameras_->opens("desk"), 1);
}

TEST_F(CameraOperationTest, NoFirstFrameOnlyWarns) {
  startOnWorker(false);
  EXPECT_TRUE(log_.find("Camera recording started but first frame was not written within 3s"))
      << log_.text();
  EXPECT_TRUE(state_.cameraRecorder);
  EXPECT_EQ(liveUploads_, 1);
}

TEST_F(CameraOperationTest, FailedStartLeavesNoRecorder) {
  failFiles_ = true;
  operation_->startCameraRecordingBeforeAudio();
  EXPECT_TRUE(log_.find("Failed to start camera recording: No space left on device"));
  EXPECT_FALSE(state_.cameraRecorder);
  EXPECT_FALSE(session_.snapshot().isRunning);
}

TEST_F(CameraOperationTest, UnplugWhileRecordingIsOneLostTrack) {
  startOnWorker(true);
  cameras_->unplug("desk");
  cameras_->unplug("desk");
  (void)state_.cameraRecorder->outputURL();
  loop_.runPending();
  EXPECT_EQ(log_.count("[CAMERA_OPERATION] Camera failed mid-recording (screen/mic continue): The "
                       "camera was disconnected during recording."),
            1u);
  EXPECT_EQ(log_.count({"recording.track_lost", "camera"}), 1u);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, RecordingEvent::Kind::trackLost);
  EXPECT_EQ(events_[0].track, RecordingEvent::Track::camera);
  EXPECT_TRUE(state_.cameraRecorder);  // the recording goes on
}

TEST_F(CameraOperationTest, FailureWhileFinishingIsOnlyLogged) {
  startOnWorker(true);
  phase_ = RecordingSession::Phase::finishing;
  cameras_->unplug("desk");
  (void)state_.cameraRecorder->outputURL();
  loop_.runPending();
  EXPECT_TRUE(log_.find("[CAMERA_OPERATION] Camera failed mid-recording"));
  EXPECT_FALSE(log_.find("recording.track_lost"));
  EXPECT_TRUE(events_.empty());
}

TEST_F(CameraOperationTest, FailedRestartDoesNotRestartTheUpload) {
  startOnWorker(true);
  failFiles_ = true;
  operation_->restartRecordingAndWaitForFirstFrame();
  EXPECT_TRUE(log_.find("Camera restart failed: No space left on device"));
  EXPECT_EQ(liveUploads_, 1);
}

TEST_F(CameraOperationTest, CancelDropsTheRecorderAndHidesTheBubble) {
  startOnWorker(true);
  const auto recorder = state_.cameraRecorder;
  operation_->cancelRecording();
  (void)recorder->outputURL();  // the cancel job has run
  loop_.runPending();
  EXPECT_FALSE(state_.cameraRecorder);
  EXPECT_EQ(bubbleHidden_, 1);
  ASSERT_FALSE(writers_.empty());
  EXPECT_EQ(writers_.back()->status(), AssetWriterStatus::cancelled);
}

}  // namespace
}  // namespace quendix
