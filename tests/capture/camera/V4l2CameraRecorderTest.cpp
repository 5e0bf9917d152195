// The camera recorder over the V4L2 camera and the stand-in device of
// tests/support/v4l2_shim (linked ahead of libc): what the recorder writes
// is the camera's picture, and a camera pulled out mid-recording ends in
// the recorder's own error while the file keeps what came before.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "capture/camera/CameraRecorder.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/camera/linux/V4l2CameraSystem.h"
#include "platform/media/PixelBuffer.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"
#include "support/v4l2_shim/ShimPattern.h"

namespace quendix {
namespace {

using test::ScopedEnv;

class RecordingDelegate final : public CameraRecorderDelegate {
 public:
  void cameraRecorderDidStartRecording(CameraRecorder&) override { add("start"); }
  void cameraRecorderDidStopRecording(CameraRecorder&) override { add("stop"); }
  void cameraRecorderDidFail(CameraRecorder&, std::exception_ptr error) override {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      add(std::string("fail: ") + e.what());
    }
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// The largest difference of a channel from the pattern, away from its edges.
int largestDifference(const PixelBuffer& picture) {
  int worst = 0;
  const int w = picture.width();
  const int h = picture.height();
  for (int y = 0; y < h; y += 3) {
    const std::uint8_t* row = picture.plane(0) + static_cast<std::size_t>(picture.stride(0)) * y;
    for (int x = 0; x < w; x += 3) {
      if (test::v4l2shim::nearPatternEdge(x, y, w, h, 8)) continue;
      const auto want = test::v4l2shim::patternAt(x, y, w, h);
      worst = std::max({worst, std::abs(row[x * 4 + 2] - want.r), std::abs(row[x * 4 + 1] - want.g),
                        std::abs(row[x * 4 + 0] - want.b)});
    }
  }
  return worst;
}

TEST(V4l2CameraRecorderTest, RecordsThePictureAndReportsACameraPulledOut) {
  test::ScratchFolder scratch;
  ScopedEnv device("QUENDIX_V4L2_SHIM_DEVICE", "/dev/video63");
  ScopedEnv formats("QUENDIX_V4L2_SHIM_FORMATS", "YUYV:1280x720;MJPG:1280x720");
  ScopedEnv padding("QUENDIX_V4L2_SHIM_PADDING", "64");
  // Two seconds of pictures: the recording has begun well before the end.
  ScopedEnv gone("QUENDIX_V4L2_SHIM_GONE_AFTER", "60");
  MainLoop loop;
  test::LogCapture log;
  auto defaults = UserDefaults::inMemory();
  RecordingState state(*defaults);
  const std::optional<std::string> camera = "platform:v4l2-shim";
  SharedCameraCaptureSession session(
      {std::make_shared<V4l2CameraSystem>(), [&] { return camera; }});
  std::vector<std::shared_ptr<FakeAssetWriter>> writers;
  CameraRecorder::Environment environment;
  environment.session = &session;
  environment.writerFactory = FakeAssetWriter::factory(&writers);
  environment.state = &state;
  environment.createTempFile = [&](std::string_view name, std::string_view extension,
                                   std::string_view) {
    return scratch / (std::string(name) + "." + std::string(extension));
  };
  environment.selectedCameraSource = [&] { return camera; };
  auto delegate = std::make_shared<RecordingDelegate>();

  auto recorder = CameraRecorder::make("rec-1", environment);
  recorder->setDelegate(delegate);
  recorder->startRecording();
  ASSERT_TRUE(test::waitUntil(
      [&] {
        loop.runPending();
        return delegate->events().size() >= 2;
      },
      std::chrono::seconds(30)))
      << ::testing::PrintToString(delegate->events());
  const auto url = recorder->stopRecording();
  loop.runPending();

  EXPECT_EQ(delegate->events(),
            (std::vector<std::string>{
                "start", "fail: The camera was disconnected during recording.", "stop"}));
  EXPECT_TRUE(
      log.contains("CameraRecorder: camera platform:v4l2-shim was disconnected mid-recording"));
  ASSERT_TRUE(url);
  ASSERT_EQ(writers.size(), 1u);
  const auto appended = writers.front()->appended();
  ASSERT_FALSE(appended.empty());
  EXPECT_LE(appended.size(), 60u);
  const auto picture = appended.front().imageBuffer();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), CameraRecorder::kWidth);
  EXPECT_EQ(picture->height(), CameraRecorder::kHeight);
  EXPECT_LE(largestDifference(*picture), 8);
}

}  // namespace
}  // namespace quendix
