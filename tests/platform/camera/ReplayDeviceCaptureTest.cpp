#include "platform/camera/linux/ReplayDeviceCaptureSessions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/camera/linux/StandInCaptureDevices.h"
#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

// A three-frame 64x48 clip in the plain YUV4MPEG format, luma 40, 80, 120.
std::filesystem::path writeClip() {
  const auto path = std::filesystem::temp_directory_path() / ("quendix-replay-" + std::to_string(::getpid()) + ".y4m");
  std::ofstream out(path, std::ios::binary);
  out << "YUV4MPEG2 W64 H48 F30:1 Ip A1:1 C420jpeg\n";
  for (int f = 0; f < 3; ++f) {
    out << "FRAME\n";
    out << std::string(64 * 48, static_cast<char>(40 + 40 * f));
    out << std::string(2 * 32 * 24, static_cast<char>(128));
  }
  return path;
}

TEST(ReplayDeviceCaptureTest, ReplaysTheClipAtItsPaceAndLoops) {
  VirtualClock clock;
  ScopedClock scoped(clock);
  const auto clip = writeClip();
  StandInCaptureDevices devices(clip);
  ASSERT_EQ(devices.devices().size(), 1u);
  ReplayDeviceCaptureSessions sessions(clip);
  auto session = sessions.open(StandInCaptureDevices::kDemoUniqueId);
  EXPECT_EQ(session->activeFormat().width, 64);
  EXPECT_EQ(session->activeFormat().height, 48);

  auto queue = std::make_shared<DispatchQueue>("receiver");
  std::mutex mutex;
  std::vector<int> lumas;
  ASSERT_TRUE(session->addVideoOutput(
      [&](const SampleBuffer& s) {
        std::lock_guard lock(mutex);
        ASSERT_EQ(s.imageBuffer()->format(), PixelFormat::nv12VideoRange);
        lumas.push_back(s.imageBuffer()->plane(0)[0]);
      },
      [] {}, queue));
  EXPECT_FALSE(session->addAudioOutput([](const SampleBuffer&) {}, queue));
  session->startRunning();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    clock.advance(34ms);
    for (int spin = 0; spin < 1000; ++spin) {
      queue->sync([] {});
      std::lock_guard lock(mutex);
      if (lumas.size() == static_cast<std::size_t>(i + 1)) break;
      std::this_thread::sleep_for(1ms);
    }
  }
  session->stopRunning();
  std::lock_guard lock(mutex);
  ASSERT_EQ(lumas.size(), 5u);
  // Full-range luma 40/80/120 in video range, then the clip again.
  EXPECT_LT(lumas[0], lumas[1]);
  EXPECT_LT(lumas[1], lumas[2]);
  EXPECT_EQ(lumas[3], lumas[0]);
  std::filesystem::remove(clip);
}

TEST(ReplayDeviceCaptureTest, NothingToReplayMeansNoDevice) {
  EXPECT_TRUE(StandInCaptureDevices().devices().empty());
  EXPECT_THROW(ReplayDeviceCaptureSessions(std::nullopt).open(StandInCaptureDevices::kDemoUniqueId),
               MediaError);
  EXPECT_THROW(ReplayDeviceCaptureSessions(std::filesystem::path("/nonexistent.mp4"))
                   .open(StandInCaptureDevices::kDemoUniqueId),
               MediaError);
  EXPECT_THROW(ReplayDeviceCaptureSessions(std::filesystem::path("/x.mp4")).open("other"), MediaError);
}

}  // namespace
}  // namespace quendix
