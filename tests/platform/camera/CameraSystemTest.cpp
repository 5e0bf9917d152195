#include <gtest/gtest.h>

#include <thread>

#include "foundation/DispatchSemaphore.h"
#include "platform/camera/fake/FakeCameraSystem.h"
#include "platform/camera/linux/V4l2CameraSystem.h"
#include "platform/camera/synthetic/SyntheticCameraSystem.h"
#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

TEST(SyntheticCameraTest, DrawsFramesOnTheClockAndGoesAwayWhenUnplugged) {
  VirtualClock clock;
  ScopedClock scoped(clock);
  SyntheticCameraSystem cameras;
  const auto camera = cameras.defaultVideoDevice();
  ASSERT_TRUE(camera);
  std::vector<std::string> gone;
  auto sub = cameras.observeDisconnections([&](const std::string& id) { gone.push_back(id); });

  auto stream = cameras.openStream(*camera, 1280, 720);
  auto queue = std::make_shared<DispatchQueue>("receiver");
  std::mutex mutex;
  std::vector<SampleBuffer> frames;
  stream->setFrameHandler(
      [&](const SampleBuffer& f) {
        std::lock_guard lock(mutex);
        frames.push_back(f);
      },
      queue);
  stream->startRunning();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    clock.advance(34ms);
    // The tick runs on the camera's queue; wait until its frame is handed on.
    for (int spin = 0; spin < 1000; ++spin) {
      queue->sync([] {});
      std::lock_guard lock(mutex);
      if (frames.size() == static_cast<std::size_t>(i + 1)) break;
      std::this_thread::sleep_for(1ms);
    }
  }
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].imageBuffer()->width(), 1280);
    EXPECT_EQ(frames[0].imageBuffer()->height(), 720);
    EXPECT_EQ(frames[0].imageBuffer()->format(), PixelFormat::bgra);
    EXPECT_LT(frames[0].presentationTimeStamp(), frames[2].presentationTimeStamp());
  }

  cameras.unplug();
  EXPECT_EQ(gone, std::vector<std::string>{SyntheticCameraSystem::kUniqueId});
  EXPECT_TRUE(cameras.videoDevices().empty());
  EXPECT_THROW(cameras.openStream(*camera, 1280, 720), MediaError);
  stream->stopRunning();
}

TEST(FakeCameraTest, DropsAFrameWhileThePreviousStillWaits) {
  FakeCameraSystem cameras;
  cameras.addCamera({"desk", "Desk"});
  auto stream = cameras.openStream({"desk", "Desk"}, 1280, 720);
  auto queue = std::make_shared<DispatchQueue>("receiver");
  std::atomic<int> frames{0};
  stream->setFrameHandler([&](const SampleBuffer&) { ++frames; }, queue);
  stream->startRunning();
  DispatchSemaphore blocked(0);
  queue->async([&] { blocked.wait(); });
  EXPECT_EQ(cameras.deliverFrame("desk", MediaTime::hostNow()), 1);
  EXPECT_EQ(cameras.deliverFrame("desk", MediaTime::hostNow()), 0);
  blocked.signal();
  queue->sync([] {});
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(cameras.deliverFrame("desk", MediaTime::hostNow()), 1);
  queue->sync([] {});
  EXPECT_EQ(frames, 2);
}

TEST(V4l2CameraTest, FolderWithoutNodesHasNoCameras) {
  V4l2CameraSystem cameras(std::filesystem::temp_directory_path() / "quendix-no-video-nodes");
  EXPECT_TRUE(cameras.videoDevices().empty());
  EXPECT_FALSE(cameras.defaultVideoDevice());
  EXPECT_THROW(cameras.openStream({"usb-0000:00:14.0-1", "Cam"}, 1280, 720), MediaError);
}

TEST(V4l2CameraTest, MachineCamerasAreListedWithNamesAndIds) {
  V4l2CameraSystem cameras;
  for (const auto& camera : cameras.videoDevices()) {
    EXPECT_FALSE(camera.uniqueId.empty());
    EXPECT_FALSE(camera.localizedName.empty());
  }
}

}  // namespace
}  // namespace quendix
