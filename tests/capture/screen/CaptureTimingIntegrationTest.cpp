#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>

#include "capture/screen/AIInferenceVideoRecorder.h"
#include "capture/screen/RecordingPipeline.h"
#include "foundation/Task.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "platform/screen_capture/XTestWindows.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/video_writer/MediaProbe.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "support/MachineProcesses.h"
#include "support/ScratchFolder.h"
#include "support/ScreenClock.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

using test::ScreenClock;

class CaptureTimingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(display.isRunning()) << "Xvfb and openbox are needed"; }

  test::ScratchFolder folder;
  test::PrivateXDisplay display;
  X11ScreenCaptureProvider provider{display.name()};
};

// Allowed past the time the screen stopped showing a frame's picture: the
// reading of the bars and the way of a drawing to the screen.
constexpr long kClockSlackMs = 3;

// Runs only as the child of the test below, which stops and continues it:
// records the clock's area for a few seconds, then writes the host time of
// the file's time 0 and the frames the recording says it lost.
TEST_F(CaptureTimingTest, DISABLED_StalledRecorderHelper) {
  const char* out = std::getenv("QUENDIX_STALL_HELPER_FILE");
  if (!out) GTEST_SKIP() << "runs as the child of the stall test";
  test::RecordingPipeline pipeline(provider, out);
  ASSERT_TRUE(pipeline.start(
      {.area = Rect{0, 0, ScreenClock::kWidth, ScreenClock::kHeight}, .leftOutWindowIds = {}}));
  std::this_thread::sleep_for(4s);
  ASSERT_EQ(pipeline.stop(), AssetWriterStatus::completed);
  const auto s = pipeline.output().snapshot();
  std::ofstream facts(std::string(out) + ".facts");
  facts.precision(17);
  facts << s.firstSampleTime.seconds() << " "
        << s.droppedFrameCount + s.upstreamDrops + s.captureMissed << "\n";
}

// The recorder is stopped for 0.3 s while the screen changes at every
// frame: the frames missing from the file are the frames it says it lost,
// and no frame carries a time later than the picture it shows.
TEST_F(CaptureTimingTest, AStalledCaptureCountsTheFramesItMissedAndStampsNoOldPicture) {
  ScreenClock clock(display.name());
  const auto file = folder / "stalled.mp4";
  const pid_t child = display.spawnDisabledCase("CaptureTimingTest.DISABLED_StalledRecorderHelper",
                                                {"QUENDIX_STALL_HELPER_FILE=" + file.string()});
  ASSERT_NE(child, 0);
  std::this_thread::sleep_for(2500ms);
  ::kill(child, SIGSTOP);
  std::this_thread::sleep_for(300ms);
  ::kill(child, SIGCONT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::ifstream facts(file.string() + ".facts");
  double timeZero = 0;
  long lost = -1;
  ASSERT_TRUE(facts >> timeZero >> lost);
  const auto millis = test::probeVideo(
      file, std::nullopt, test::LumaRow{0, ScreenClock::kMillisRow, ScreenClock::kWidth});
  const auto seconds = test::probeVideo(
      file, std::nullopt, test::LumaRow{0, ScreenClock::kSecondsRow, ScreenClock::kWidth});
  ASSERT_EQ(millis.rowLuma.size(), seconds.rowLuma.size());
  ASSERT_GT(millis.rowLuma.size(), 100u);

  long missing = 0;
  long longestHole = 0;
  // The last frame is the still end's repeat, which lasts to the stop.
  for (std::size_t i = 0; i + 1 < millis.rowLuma.size(); ++i) {
    const double t = millis.rowLuma[i].first;
    const long stamp = ScreenClock::hostMillis(timeZero + t);
    const long picture = ScreenClock::shown(millis.rowLuma[i].second, seconds.rowLuma[i].second);
    EXPECT_LE(stamp, clock.standsUntil(picture) + kClockSlackMs)
        << "frame " << i << " at " << t << " s shows " << picture;
    if (i > 0) {
      const long slots = std::lround((t - millis.rowLuma[i - 1].first) * 60) - 1;
      missing += slots;
      longestHole = std::max(longestHole, slots);
    }
  }
  EXPECT_GE(longestHole, 15) << "the stall is a hole in the file";
  // A loaded machine may leave the clock itself unpainted for a slot.
  EXPECT_NEAR(lost, missing, 2) << "lost " << lost << ", missing " << missing;
}

// The companion is started before the main video's time 0 is known, as the
// recording starts it: its first frame shows the screen at time 0 within one
// of its intervals, and none of its frames shows a picture older than its
// time.
TEST_F(CaptureTimingTest, TheCompanionsFirstFrameShowsTheScreenAtTimeZero) {
  ScreenClock clock(display.name());
  auto settings = UserDefaults::inMemory();
  TempFileManager tempFiles(folder / "recordings", nullptr, test::machineProcesses());
  const Rect area{0, 0, ScreenClock::kWidth, ScreenClock::kHeight};
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "made from the main video's grabs" : "on a capture of its own");
    auto recorder = AIInferenceVideoRecorder::make(
        {provider,
         [](const std::filesystem::path& url, AssetWriter::FileType type) {
           return std::shared_ptr<AssetWriter>(FfmpegAssetWriter::make(url, type));
         },
         tempFiles, *settings});
    const auto displayInfo = provider.shareableContent(false, false).displays.front();
    AIInferenceVideoRecorder::Target target;
    target.displayId = displayInfo->displayID;
    target.captureRegion = area;
    target.awaitsTimeZero = true;
    std::shared_ptr<CaptureStream> main;
    if (shared) {
      StreamConfiguration config;
      config.sourceRect = area;
      config.showsCursor = false;
      main = provider.makeStream(ContentFilter::displayExcludingWindows(displayInfo, {}), config,
                                 std::weak_ptr<CaptureStreamDelegate>());
      target.source = main;
    }
    // As a recording starts them: the companion first, then the main capture.
    recorder->startCapture(target, shared ? "companion-shared" : "companion-own");
    if (main) {
      Continuation<bool> started;
      main->startCapture([started](std::optional<MediaError> e) { started.resume(!e); });
      ASSERT_TRUE(started.await());
    }
    std::this_thread::sleep_for(600ms);
    const double timeZero = Clock::current().hostTimeSeconds();
    std::this_thread::sleep_for(100ms);  // the main video's first frame takes a moment to tell
    recorder->alignToTimeZero(timeZero);
    std::this_thread::sleep_for(2s);
    recorder->stopCapture();
    if (main) {
      Continuation<bool> stopped;
      main->stopCapture([stopped](std::optional<MediaError>) { stopped.resume(true); });
      stopped.await();
    }
    const auto file = recorder->finishWriting();
    ASSERT_TRUE(file);

    const auto millis = test::probeVideo(
        *file, std::nullopt, test::LumaRow{0, ScreenClock::kMillisRow, ScreenClock::kWidth});
    const auto seconds = test::probeVideo(
        *file, std::nullopt, test::LumaRow{0, ScreenClock::kSecondsRow, ScreenClock::kWidth});
    ASSERT_EQ(millis.rowLuma.size(), seconds.rowLuma.size());
    ASSERT_GE(millis.rowLuma.size(), 6u);
    EXPECT_EQ(millis.rowLuma.front().first, 0.0);
    const long zero = ScreenClock::hostMillis(timeZero);
    const long first = ScreenClock::shown(millis.rowLuma[0].second, seconds.rowLuma[0].second);
    EXPECT_GE(clock.standsUntil(first), zero) << "not a picture gone before time 0";
    EXPECT_LE(first, zero + 1000 / AIInferenceVideoRecorder::kFramesPerSecond)
        << "the screen within one interval of time 0";
    for (std::size_t i = 0; i < millis.rowLuma.size(); ++i) {
      const double t = millis.rowLuma[i].first;
      const long picture = ScreenClock::shown(millis.rowLuma[i].second, seconds.rowLuma[i].second);
      EXPECT_LE(ScreenClock::hostMillis(timeZero + t), clock.standsUntil(picture) + kClockSlackMs)
          << "frame " << i << " at " << t << " s shows " << picture;
      if (i > 0) {
        EXPECT_LT(t - millis.rowLuma[i - 1].first, 0.5) << "frame " << i;
      }
    }
  }
}

}  // namespace
}  // namespace quendix
