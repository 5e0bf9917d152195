#include "capture/camera/SharedCameraCaptureSession.h"

#include <gtest/gtest.h>

#include <thread>

#include "capture/camera/CameraRecordingError.h"
#include "support/LogCapture.h"
#include "support/WaitUntil.h"
#include "foundation/DispatchSemaphore.h"
#include "platform/camera/fake/FakeCameraSystem.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

class CountingReceiver final : public CameraFrameReceiver {
 public:
  void captureOutput(const SampleBuffer&) override { ++frames; }
  std::atomic<int> frames{0};
};

class SharedSessionTest : public ::testing::Test {
 protected:
  SharedSessionTest() {
    cameras_->addCamera({"desk", "Desk Camera"});
    cameras_->addCamera({"usb", "USB Camera"});
  }
  // Lets the fire-and-forget jobs run.
  SharedCameraCaptureSession::Snapshot state() { return session_.snapshot(); }
  int frameToReceiver(const std::string& id) {
    const int before = receiver_->frames;
    // A frame still on its way to the previews makes a running stream drop
    // the next one, as a real camera does: deliver until one is taken.
    if (cameras_->runningStreams(id) > 0) {
      test::waitUntil([&] { return cameras_->deliverFrame(id, MediaTime::hostNow()) > 0; },
                      std::chrono::seconds(2));
    } else {
      cameras_->deliverFrame(id, MediaTime::hostNow());
    }
    recorderQueue_->sync([] {});
    return receiver_->frames - before;
  }

  test::LogCapture log_;
  std::shared_ptr<FakeCameraSystem> cameras_ = std::make_shared<FakeCameraSystem>();
  std::optional<std::string> preference_ = "desk";
  std::mutex preferenceMutex_;
  SharedCameraCaptureSession session_{{cameras_, [this] {
                                         std::lock_guard lock(preferenceMutex_);
                                         return preference_;
                                       }}};
  std::shared_ptr<CountingReceiver> receiver_ = std::make_shared<CountingReceiver>();
  std::shared_ptr<DispatchQueue> recorderQueue_ = std::make_shared<DispatchQueue>("CameraRecorderQueue");
};

TEST_F(SharedSessionTest, RefCountTable) {
  struct Step {
    const char* event;
    std::function<void()> act;
    int count;
    bool recording;
    bool running;
  };
  const std::vector<Step> steps = {
      {"first acquire", [&] { session_.acquirePreview(); }, 1, false, true},
      {"second acquire", [&] { session_.acquirePreview(); }, 2, false, true},
      {"release to 1", [&] { session_.releasePreview(); }, 1, false, true},
      {"attach", [&] { session_.attachRecorder(receiver_, recorderQueue_); }, 1, true, true},
      {"release to 0 while attached", [&] { session_.releasePreview(); }, 0, true, true},
      {"release below 0", [&] { session_.releasePreview(); }, 0, true, true},
      {"detach with no preview", [&] { session_.detachRecorder(); }, 0, false, false},
      {"acquire again", [&] { session_.acquirePreview(); }, 1, false, true},
      {"attach again", [&] { session_.attachRecorder(receiver_, recorderQueue_); }, 1, true, true},
      {"detach with a preview", [&] { session_.detachRecorder(); }, 1, false, true},
      {"attach once more", [&] { session_.attachRecorder(receiver_, recorderQueue_); }, 1, true, true},
      {"stop all", [&] { session_.stopAllPreviews(); }, 0, false, false},
  };
  for (const auto& step : steps) {
    step.act();
    const auto s = state();
    EXPECT_EQ(s.previewRefCount, step.count) << step.event;
    EXPECT_EQ(s.isRecordingActive, step.recording) << step.event;
    EXPECT_EQ(s.isRunning, step.running) << step.event;
    EXPECT_EQ(session_.captureSession() != nullptr, step.running) << step.event;
    EXPECT_EQ(s.configuredDeviceId, step.running ? std::optional<std::string>("desk") : std::nullopt)
        << step.event;
  }
  // Each time the camera came back it was a new stream; none is left open.
  EXPECT_EQ(cameras_->opens("desk"), 2);
  EXPECT_EQ(cameras_->liveStreams(), 0);
}

TEST_F(SharedSessionTest, FramesReachOnlyTheAttachedRecorder) {
  session_.acquirePreview();
  ASSERT_TRUE(state().isRunning);
  EXPECT_EQ(frameToReceiver("desk"), 0);
  session_.attachRecorder(receiver_, recorderQueue_);
  EXPECT_EQ(frameToReceiver("desk"), 1);
  session_.detachRecorder();
  EXPECT_EQ(frameToReceiver("desk"), 0);
  session_.attachRecorder(receiver_, recorderQueue_);
  session_.stopAllPreviews();  // the bubble hidden for good during a recording
  EXPECT_EQ(frameToReceiver("desk"), 0);
  EXPECT_EQ(cameras_->runningStreams("desk"), 0);
}

TEST_F(SharedSessionTest, PreviewsSeeEveryFrameBeforeDuringAndAfterARecording) {
  std::atomic<int> seen{0};
  session_.setPreviewFrameHandler([&](const SampleBuffer&) { ++seen; });
  auto deliverAndWait = [&](int expected) {
    cameras_->deliverFrame("desk", MediaTime::hostNow());
    return test::waitUntil([&] { return seen == expected; });
  };
  session_.acquirePreview();
  ASSERT_TRUE(state().isRunning);
  EXPECT_TRUE(deliverAndWait(1));
  session_.attachRecorder(receiver_, recorderQueue_);
  EXPECT_TRUE(deliverAndWait(2));
  EXPECT_EQ(receiver_->frames, 1);
  session_.detachRecorder();
  EXPECT_TRUE(deliverAndWait(3));
  EXPECT_EQ(receiver_->frames, 1);
  session_.setPreviewFrameHandler(nullptr);
}

TEST_F(SharedSessionTest, PreferenceChangesRebuildPreviewsButNeverARecording) {
  session_.acquirePreview();
  ASSERT_EQ(state().configuredDeviceId, "desk");
  {
    std::lock_guard lock(preferenceMutex_);
    preference_ = "usb";
  }
  session_.reconfigureForCurrentPreference();
  EXPECT_EQ(state().configuredDeviceId, "usb");
  EXPECT_TRUE(log_.find("[CAMERA_SHARED] Reconfigured preview device desk → usb"));
  EXPECT_EQ(cameras_->runningStreams("usb"), 1);
  EXPECT_EQ(cameras_->runningStreams("desk"), 0);

  session_.attachRecorder(receiver_, recorderQueue_);
  {
    std::lock_guard lock(preferenceMutex_);
    preference_ = "desk";
  }
  session_.reconfigureForCurrentPreference();
  EXPECT_EQ(state().configuredDeviceId, "usb");
  EXPECT_TRUE(log_.find(
      "[CAMERA_SHARED] Ignoring device reconfigure — recording is active (configured=usb)"));
  EXPECT_EQ(frameToReceiver("usb"), 1);
}

TEST_F(SharedSessionTest, MissingCameraFallsBackToTheDefaultOnce) {
  {
    std::lock_guard lock(preferenceMutex_);
    preference_ = "gone";
  }
  session_.acquirePreview();
  EXPECT_EQ(state().configuredDeviceId, "gone");
  EXPECT_EQ(cameras_->runningStreams("desk"), 1);
  session_.acquirePreview();  // same preference: not rebuilt
  EXPECT_EQ(cameras_->opens("desk"), 1);
}

TEST_F(SharedSessionTest, NoCameraChosenOrNoneAtAll) {
  {
    std::lock_guard lock(preferenceMutex_);
    preference_ = std::nullopt;  // "off" or empty in the settings
  }
  session_.acquirePreview();
  EXPECT_FALSE(state().isRunning);
  EXPECT_TRUE(log_.find("[CAMERA_SHARED] Camera preview couldn't start: The selected camera is "
                        "not available."));
  try {
    session_.attachRecorder(receiver_, recorderQueue_);
    FAIL() << "attach without a camera succeeded";
  } catch (const CameraRecordingError& e) {
    EXPECT_EQ(e.kind(), CameraRecordingError::Kind::cameraNotFound);
  }

  {
    std::lock_guard lock(preferenceMutex_);
    preference_ = "desk";
  }
  cameras_->failOpen("desk", MediaError(MediaError::kPosixDomain, 16, "Device or resource busy"));
  EXPECT_THROW(session_.attachRecorder(receiver_, recorderQueue_), MediaError);
  EXPECT_FALSE(state().isRecordingActive);
}

TEST_F(SharedSessionTest, EnhancementRefusalOnlyWarns) {
  cameras_->failAutoModes("busy");
  session_.acquirePreview();
  EXPECT_TRUE(state().isRunning);
  EXPECT_TRUE(log_.find("[CAMERA_SHARED] Could not lock camera for enhancement: busy"));
}

TEST(SharedSessionTimeoutTest, AttachFinishingAfterItsTimeOutIsUndone) {
  VirtualClock clock;
  ScopedClock scoped(clock);
  test::LogCapture log;
  auto cameras = std::make_shared<FakeCameraSystem>();
  cameras->addCamera({"desk", "Desk Camera"});
  DispatchSemaphore openMayFinish(0);
  cameras->setOpenHook([&] { openMayFinish.wait(); });
  SharedCameraCaptureSession session({cameras, [] { return std::optional<std::string>("desk"); }});
  auto receiver = std::make_shared<CountingReceiver>();
  auto queue = std::make_shared<DispatchQueue>("CameraRecorderQueue");

  std::optional<CameraRecordingError::Kind> thrown;
  std::thread caller([&] {
    try {
      session.attachRecorder(receiver, queue);
    } catch (const CameraRecordingError& e) {
      thrown = e.kind();
    }
  });
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  clock.advance(SharedCameraCaptureSession::kAttachTimeout);
  caller.join();
  ASSERT_EQ(thrown, CameraRecordingError::Kind::recordingNotStarted);

  openMayFinish.signal();  // the slow open completes after the caller gave up
  const auto s = session.snapshot();
  EXPECT_FALSE(s.isRecordingActive);
  EXPECT_FALSE(s.isRunning);
  EXPECT_EQ(cameras->runningStreams("desk"), 0);
  EXPECT_EQ(cameras->liveStreams(), 0);
}

}  // namespace
}  // namespace quendix
