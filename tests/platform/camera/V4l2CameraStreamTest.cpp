// The V4L2 camera through the stand-in device of tests/support/v4l2_shim,
// which this program links ahead of libc: formats, row padding, the format
// and rate asked for, a camera that goes away, and the picture that comes
// out against the pattern that went in.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "platform/camera/linux/V4l2CameraSystem.h"
#include "platform/camera_access/linux/V4l2CameraAccess.h"
#include "platform/media/MediaError.h"
#include "platform/media/PixelBuffer.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"
#include "support/WaitUntil.h"
#include "support/v4l2_shim/ShimPattern.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using test::ScopedEnv;

// Generous: a loaded machine runs the camera thread late, and a failing
// wait is the fault being looked for, not a slow one.
constexpr auto kWait = std::chrono::seconds(30);

constexpr const char* kDevice = "/dev/video63";
constexpr const char* kShimId = "platform:v4l2-shim";

// One stand-in camera's settings for the length of a test.
struct ShimCamera {
  explicit ShimCamera(std::string formats, int padding = 0, std::string rates = "30,15,5",
                      std::optional<std::string> goneAfter = std::nullopt,
                      std::string goneAs = "unplug")
      : device("QUENDIX_V4L2_SHIM_DEVICE", kDevice),
        offered("QUENDIX_V4L2_SHIM_FORMATS", std::move(formats)),
        padded("QUENDIX_V4L2_SHIM_PADDING", std::to_string(padding)),
        rated("QUENDIX_V4L2_SHIM_RATES", std::move(rates)),
        gone("QUENDIX_V4L2_SHIM_GONE_AFTER", std::move(goneAfter)),
        goneHow("QUENDIX_V4L2_SHIM_GONE_AS", std::move(goneAs)),
        log("QUENDIX_V4L2_SHIM_LOG", (scratch / "shim.log").string()) {}

  // The lines the device wrote at each start of streaming.
  std::vector<std::string> streams() const {
    std::ifstream in(scratch / "shim.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  test::ScratchFolder scratch;
  ScopedEnv device, offered, padded, rated, gone, goneHow, log;
};

// The frames a stream hands over. Leaves the stream without a handler,
// and lets a frame already on its way arrive, before it goes.
struct Receiver {
  explicit Receiver(CameraStream& stream) : stream(stream) {
    stream.setFrameHandler(
        [this](const SampleBuffer& frame) {
          const double arrived = Clock::current().hostTimeSeconds();
          std::lock_guard lock(mutex);
          ++count;
          last = frame.imageBuffer();
          stamps.push_back({frame.presentationTimeStamp().seconds(), arrived});
        },
        queue);
  }
  ~Receiver() {
    stream.setFrameHandler(nullptr, nullptr);
    queue->sync([] {});
  }
  int frames() {
    std::lock_guard lock(mutex);
    return count;
  }
  std::shared_ptr<const PixelBuffer> latest() {
    std::lock_guard lock(mutex);
    return last;
  }
  // Each frame's stamp and the host time it reached the receiver.
  std::vector<std::pair<double, double>> received() {
    std::lock_guard lock(mutex);
    return stamps;
  }

  CameraStream& stream;
  std::shared_ptr<DispatchQueue> queue = std::make_shared<DispatchQueue>("receiver");
  std::mutex mutex;
  int count = 0;
  std::shared_ptr<const PixelBuffer> last;
  std::vector<std::pair<double, double>> stamps;
};

CameraDeviceInfo shimCamera(V4l2CameraSystem& cameras) {
  for (const auto& camera : cameras.videoDevices()) {
    if (camera.uniqueId == kShimId) return camera;
  }
  ADD_FAILURE() << "the stand-in camera is not listed";
  return {};
}

// Rows of `picture` where some pixel away from the pattern's edges differs
// from the pattern by more than `tolerance` in a channel; the largest
// difference goes to `worst`.
int wrongRows(const PixelBuffer& picture, int tolerance, int margin, int& worst) {
  const int w = picture.width();
  const int h = picture.height();
  int rows = 0;
  worst = 0;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = picture.plane(0) + static_cast<std::size_t>(picture.stride(0)) * y;
    bool wrong = false;
    for (int x = 0; x < w; ++x) {
      if (test::v4l2shim::nearPatternEdge(x, y, w, h, margin)) continue;
      const auto want = test::v4l2shim::patternAt(x, y, w, h);
      const int d = std::max({std::abs(row[x * 4 + 2] - want.r), std::abs(row[x * 4 + 1] - want.g),
                              std::abs(row[x * 4 + 0] - want.b)});
      worst = std::max(worst, d);
      wrong = wrong || d > tolerance;
    }
    rows += wrong;
  }
  return rows;
}

// What finds cameras in /dev finds the stand-in: the camera list and the
// permission check's probe.
TEST(V4l2CameraStreamTest, TheStandInCameraIsFoundInDev) {
  ShimCamera shim("YUYV:1280x720");
  V4l2CameraSystem cameras;
  const auto camera = shimCamera(cameras);
  EXPECT_EQ(camera.localizedName, "Shim Camera");
  EXPECT_TRUE(V4l2CameraAccess().canOpenCamera());
}

struct PictureCase {
  const char* name;
  const char* formats;
  int padding;
  int width;
  int height;
  const char* stream;  // what the device streams
  int tolerance;       // Motion-JPEG loses a little
  int margin;
};

class V4l2CameraPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(V4l2CameraPictureTest, DeliversThePictureTheCameraSent) {
  const auto& c = GetParam();
  ShimCamera shim(c.formats, c.padding);
  V4l2CameraSystem cameras;
  auto stream = cameras.openStream(shimCamera(cameras), c.width, c.height);
  Receiver receiver(*stream);
  stream->startRunning();
  ASSERT_TRUE(test::waitUntil([&] { return receiver.frames() >= 3; }, kWait));
  stream->stopRunning();
  EXPECT_EQ(shim.streams(), std::vector<std::string>{c.stream});

  const auto picture = receiver.latest();
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->format(), PixelFormat::bgra);
  ASSERT_EQ(picture->width(), c.width);
  ASSERT_EQ(picture->height(), c.height);
  int worst = 0;
  EXPECT_EQ(wrongRows(*picture, c.tolerance, c.margin, worst), 0) << "largest difference " << worst;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, V4l2CameraPictureTest,
    ::testing::Values(PictureCase{"YuyvPacked", "YUYV:1280x720", 0, 1280, 720,
                                  "stream YUYV 1280x720 bytesperline=2560 interval=1/30", 4, 2},
                      PictureCase{"YuyvPadded720p", "YUYV:1280x720", 64, 1280, 720,
                                  "stream YUYV 1280x720 bytesperline=2624 interval=1/30", 4, 2},
                      PictureCase{"YuyvPadded480p", "YUYV:640x480", 32, 640, 480,
                                  "stream YUYV 640x480 bytesperline=1312 interval=1/30", 4, 2},
                      PictureCase{"MotionJpeg", "MJPG:1280x720", 0, 1280, 720,
                                  "stream MJPG 1280x720 bytesperline=0 interval=1/30", 8, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// FFmpeg's messages while a stream runs.
class FfmpegMessages {
 public:
  FfmpegMessages() {
    lines().clear();
    av_log_set_callback(&FfmpegMessages::record);
  }
  ~FfmpegMessages() { av_log_set_callback(av_log_default_callback); }
  std::vector<std::string> warnings() {
    std::lock_guard lock(mutex());
    return lines();
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
  static void record(void*, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard lock(mutex());
    lines().push_back(text);
  }
};

TEST(V4l2CameraStreamTest, MotionJpegStreamsWithoutAWarningPerFrame) {
  ShimCamera shim("MJPG:1280x720");
  V4l2CameraSystem cameras;
  auto stream = cameras.openStream(shimCamera(cameras), 1280, 720);
  Receiver receiver(*stream);
  FfmpegMessages messages;
  stream->startRunning();
  ASSERT_TRUE(test::waitUntil([&] { return receiver.frames() >= 10; }, kWait));
  stream->stopRunning();
  EXPECT_EQ(messages.warnings(), std::vector<std::string>{});
}

// A frame carries the moment the camera took it: the buffer's timestamp when
// the driver stamps with the host clock, the moment it was dequeued when the
// driver's stamps are on another clock.
TEST(V4l2CameraStreamTest, FramesCarryTheTimeTheCameraTookThem) {
  struct Case {
    const char* name;
    const char* stamps;
    double earliestBeforeArrival;  // how long before it reached us, at least
  };
  for (const Case& c : {Case{"host clock", "monotonic", 0.299}, Case{"copied", "copy", 0.0}}) {
    SCOPED_TRACE(c.name);
    ShimCamera shim("YUYV:640x480");
    ScopedEnv takenBefore("QUENDIX_V4L2_SHIM_TAKEN_BEFORE_MS", "300");
    ScopedEnv stamps("QUENDIX_V4L2_SHIM_STAMPS", c.stamps);
    V4l2CameraSystem cameras;
    auto stream = cameras.openStream(shimCamera(cameras), 640, 480);
    Receiver receiver(*stream);
    const double opened = Clock::current().hostTimeSeconds();
    stream->startRunning();
    ASSERT_TRUE(test::waitUntil([&] { return receiver.frames() >= 3; }, kWait));
    stream->stopRunning();
    for (const auto& [stamp, arrived] : receiver.received()) {
      EXPECT_GE(arrived - stamp, c.earliestBeforeArrival) << "stamp " << stamp;
      EXPECT_GE(stamp, opened - 0.301) << "a stamp on another clock";
    }
  }
}

struct ChoiceCase {
  const char* name;
  const char* formats;
  const char* rates;
  const char* stream;
  int width;
  int height;
};

class V4l2CameraChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(V4l2CameraChoiceTest, AsksForTheFormatAndRateThatKeepUp) {
  const auto& c = GetParam();
  ShimCamera shim(c.formats, 0, c.rates);
  V4l2CameraSystem cameras;
  auto stream = cameras.openStream(shimCamera(cameras), 1280, 720);
  Receiver receiver(*stream);
  stream->startRunning();
  ASSERT_TRUE(test::waitUntil([&] { return receiver.frames() >= 1; }, kWait));
  stream->stopRunning();
  EXPECT_EQ(shim.streams(), std::vector<std::string>{c.stream});
  EXPECT_EQ(receiver.latest()->width(), c.width);
  EXPECT_EQ(receiver.latest()->height(), c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, V4l2CameraChoiceTest,
    ::testing::Values(
        ChoiceCase{"MotionJpegAtTheSizeFirst", "YUYV:640x480,1280x720;MJPG:640x480,1280x720",
                   "30,15,5", "stream MJPG 1280x720 bytesperline=0 interval=1/30", 1280, 720},
        ChoiceCase{"YuyvWhenOnlyItHasTheSize", "MJPG:640x480;YUYV:640x480,1280x720", "30,10",
                   "stream YUYV 1280x720 bytesperline=2560 interval=1/30", 1280, 720},
        ChoiceCase{"NearestSizeCompressedFirst", "YUYV:640x480;MJPG:640x480,1920x1080", "30",
                   "stream MJPG 640x480 bytesperline=0 interval=1/30", 640, 480},
        ChoiceCase{"NearestRateBelow", "YUYV:1280x720", "15,5",
                   "stream YUYV 1280x720 bytesperline=2560 interval=1/15", 1280, 720},
        ChoiceCase{"NearestRateAbove", "MJPG:1280x720", "60,30,10",
                   "stream MJPG 1280x720 bytesperline=0 interval=1/30", 1280, 720}),
    [](const auto& info) { return std::string(info.param.name); });

struct GoneCase {
  const char* name;
  const char* goneAs;
  bool stillListed;
};

class V4l2CameraGoneTest : public ::testing::TestWithParam<GoneCase> {};

TEST_P(V4l2CameraGoneTest, EndsTheStreamAndReportsTheCameraGone) {
  const auto& c = GetParam();
  ShimCamera shim("YUYV:640x480", 0, "30", "4", c.goneAs);
  V4l2CameraSystem cameras;
  const auto camera = shimCamera(cameras);
  std::mutex mutex;
  std::vector<std::string> gone;
  auto subscription = cameras.observeDisconnections([&](const std::string& id) {
    std::lock_guard lock(mutex);
    gone.push_back(id);
  });
  auto stream = cameras.openStream(camera, 640, 480);
  Receiver receiver(*stream);
  stream->startRunning();
  ASSERT_TRUE(test::waitUntil(
      [&] {
        std::lock_guard lock(mutex);
        return !gone.empty();
      },
      kWait));
  EXPECT_FALSE(stream->isRunning());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(gone, std::vector<std::string>{kShimId});
  }
  receiver.queue->sync([] {});
  EXPECT_GE(receiver.frames(), 1);
  EXPECT_LE(receiver.frames(), 4);
  stream->stopRunning();

  const auto listed = cameras.videoDevices();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), camera), c.stillListed ? 1 : 0);
  if (!c.stillListed) {
    EXPECT_THROW(cameras.openStream(camera, 640, 480), MediaError);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, V4l2CameraGoneTest,
                         ::testing::Values(GoneCase{"Unplugged", "unplug", false},
                                           GoneCase{"DequeueFailsWithNoDevice", "enodev", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendix
