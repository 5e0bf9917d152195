#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <iostream>
#include <random>

#include "capture/screen/AIInferenceVideoRecorder.h"
#include "capture/screen/RecordingPipeline.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "platform/screen_capture/XTestWindows.h"
#include "platform/screen_capture/linux/X11ScreenCaptureProvider.h"
#include "platform/video_writer/MediaProbe.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "support/LogCapture.h"
#include "support/MachineProcesses.h"
#include "support/ScratchFolder.h"
#include "support/ToneFlashStimulus.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ScreenRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.isRunning()) << "Xvfb and openbox are needed (scripts/install-deps.sh)";
    ASSERT_TRUE(windows.isConnected());
  }

  test::LogCapture log;
  test::ScratchFolder folder;
  test::PrivateXDisplay display;
  X11ScreenCaptureProvider provider{display.name()};
  test::XTestWindows windows{display.name()};
};

// Five seconds of a moving 1920x1080 screen through the stream output into
// the FFmpeg writer, with the file read while it grows.
TEST_F(ScreenRecordingTest, FiveSecondsOfAMovingScreenMakeAPlayableFragmentedH264File) {
  xcb_window_t w = windows.create(200, 200, 960, 540, 0x336699);
  windows.animate(w, 960, 540);
  const auto file = folder / "video.mp4";
  test::RecordingPipeline pipeline(provider, file);
  ASSERT_TRUE(pipeline.start());

  // Snapshots of the growing file, every quarter second.
  std::vector<std::string> snapshots;
  std::optional<std::filesystem::path> copyAtThreeSeconds;
  const auto begin = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - begin < 5s) {
    std::this_thread::sleep_for(250ms);
    snapshots.push_back(readAll(file));
    if (!copyAtThreeSeconds && std::chrono::steady_clock::now() - begin >= 3s) {
      copyAtThreeSeconds = folder / "copy.mp4";
      std::filesystem::copy_file(file, *copyAtThreeSeconds);
    }
  }
  ASSERT_EQ(pipeline.stop(), AssetWriterStatus::completed);
  windows.stopAnimation();
  EXPECT_TRUE(pipeline.firstFrameWritten());
  EXPECT_TRUE(pipeline.drained());

  // ffprobe's view.
  json::Json report = test::ffprobeReport(file);
  ASSERT_TRUE(report.contains("streams") && !report["streams"].empty()) << report.dump();
  const auto& stream = report["streams"][0];
  EXPECT_EQ(stream["codec_name"], "h264");
  EXPECT_EQ(stream["time_base"], "1/60000");
  EXPECT_EQ(stream["has_b_frames"], 0);
  EXPECT_EQ(stream["width"], 1920);
  EXPECT_EQ(stream["height"], 1080);
  const double duration = std::stod(report["format"]["duration"].get<std::string>());
  EXPECT_NEAR(duration, 5.0, 0.4);

  // Every frame, decoded.
  auto v = test::probeVideo(file);
  ASSERT_TRUE(v.opened);
  EXPECT_EQ(v.bFrames, 0);
  EXPECT_EQ(v.decodeErrors, 0);
  // A key frame at least every second while frames come: the first frame a
  // second (less one frame time) after the last key frame is one. (Where a
  // loaded machine leaves a gap in the frames, the gap lengthens it.)
  std::optional<std::int64_t> lastKey;
  for (const auto& p : v.packets) {
    if (!lastKey || p.pts - *lastKey >= 59000) {
      EXPECT_TRUE(p.key) << "frame at " << p.pts;
    }
    if (p.key) lastKey = p.pts;
  }
  std::cout << "largest key frame gap: " << v.maxKeyFrameGapSeconds() << " s, " << v.packets.size()
            << " frames\n";
  // The screen moved at 60 frames a second; a loaded machine grabs fewer.
  EXPECT_GE(v.packets.size(), 100u);
  // Frames sit on the capture's 1/60 s grid, and FFmpeg finds nothing amiss.
  for (std::size_t i = 1; i < v.packets.size(); ++i) {
    const std::int64_t interval = v.packets[i].pts - v.packets[i - 1].pts;
    EXPECT_TRUE(interval > 0 && interval % 1000 == 0) << "interval " << interval << " at " << i;
  }
  EXPECT_EQ(test::ffmpegDecodeComplaints(file), "");
  EXPECT_EQ(v.boxes.front(), "ftyp");
  EXPECT_EQ(v.boxes[1], "moov");
  EXPECT_TRUE(v.emptyMovieBox);
  EXPECT_TRUE(v.allFragmentsBaseIsMoof);
  EXPECT_GE(v.moofCount, 9);

  // No byte ever changes once written: each snapshot is a prefix of the file.
  const std::string final = readAll(file);
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    ASSERT_LE(snapshots[i].size(), final.size());
    EXPECT_EQ(final.compare(0, snapshots[i].size(), snapshots[i]), 0)
        << "snapshot " << i << " was rewritten";
  }

  // The copy taken mid-way plays up to its last complete fragment.
  auto copy = test::probeVideo(*copyAtThreeSeconds);
  ASSERT_TRUE(copy.opened);
  EXPECT_EQ(copy.decodeErrors, 0);
  EXPECT_GE(copy.packets.size(), 30u);
  EXPECT_LT(copy.packets.size(), v.packets.size());
  EXPECT_GT(copy.durationSeconds, 1.5);
}

TEST_F(ScreenRecordingTest, AStillScreenWritesAlmostNoFramesAndAMovingOneWritesMany) {
  xcb_window_t w = windows.create(300, 300, 640, 360, 0x884422);
  struct Case {
    const char* name;
    bool moving;
    // Bounds on the packets, per second that really passed, plus a few.
    double minPerSecond, maxPerSecond;
  };
  const Case cases[] = {
      // The first frame, a repeat about three times a second, the end.
      {.name = "still", .moving = false, .minPerSecond = 0, .maxPerSecond = 3},
      {.name = "moving", .moving = true, .minPerSecond = 12, .maxPerSecond = 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.moving) windows.animate(w, 640, 360);
    const auto file = folder / (std::string(c.name) + ".mp4");
    test::RecordingPipeline pipeline(provider, file);
    ASSERT_TRUE(pipeline.start());
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2500ms);
    // The recording ends where the stop is asked for; finishing the file on
    // a loaded machine may take a while longer and adds nothing to it.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_EQ(pipeline.stop(), AssetWriterStatus::completed);
    windows.stopAnimation();
    auto v = test::probeVideo(file);
    const auto packets = static_cast<double>(v.packets.size());
    EXPECT_GE(packets, std::max(1.0, c.minPerSecond * seconds)) << "over " << seconds << " s";
    EXPECT_LE(packets, c.maxPerSecond * seconds + 4) << "over " << seconds << " s";
    EXPECT_NEAR(v.durationSeconds, seconds, 0.4) << "the trailing frame keeps the still end";
  }
}

// An 800x600 area of a screen where a square flashes every second: every
// flash is in the file, also while a left-out window lies over the whole
// screen (as the dimming around a recorded area can), so that nothing the
// area shows changes on the screen itself.
TEST_F(ScreenRecordingTest, AnAreaRecordingHasEveryFlashOfASquareInIt) {
  struct Case {
    const char* name;
    bool underLeftOutWindow;
  };
  const Case cases[] = {{"area", false}, {"area under a left-out window", true}};
  constexpr int kFlashes = 5;
  const Rect area{100, 100, 800, 600};
  const test::LumaPoint square{test::ToneFlashStimulus::kSquare * 3 / 2 - 100,
                               test::ToneFlashStimulus::kSquare * 3 / 2 - 100};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ToneFlashStimulus stimulus;
    test::RecordingPipeline::Target target{.area = area, .leftOutWindowIds = {}};
    std::optional<xcb_window_t> cover;
    const auto file = folder / (std::string(c.underLeftOutWindow ? "covered" : "area") + ".mp4");
    test::RecordingPipeline pipeline(provider, file);
    ASSERT_TRUE(stimulus.open(display.name().c_str())) << "the stimulus needs X and PulseAudio";
    if (c.underLeftOutWindow) {
      test::XWindowOptions scrim;
      scrim.overrideRedirect = true;
      cover = windows.create(0, 0, 1920, 1080, 0x202020, scrim);
      target.leftOutWindowIds.push_back(*cover);
    }
    ASSERT_TRUE(pipeline.start(target));
    // Flashes only once the capture runs: a start slowed by a busy machine
    // must not eat them.
    stimulus.play(kFlashes, 0.5);
    stimulus.waitUntilDone();
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(pipeline.stop(), AssetWriterStatus::completed);
    if (cover) windows.destroy(*cover);

    auto v = test::probeVideo(file, square);
    ASSERT_TRUE(v.opened);
    EXPECT_EQ(v.width, 800);
    EXPECT_EQ(v.height, 600);
    int flashes = 0;
    bool bright = false;
    for (const auto& [seconds, luma] : v.pointLuma) {
      if (luma > 128 && !bright) ++flashes;
      bright = luma > 128;
    }
    EXPECT_EQ(flashes, kFlashes) << v.packets.size() << " frames in the file";
    EXPECT_EQ(test::ffmpegDecodeComplaints(file), "");
  }
}

// The companion video of a screen where a square flashes every second, on
// the main video's time 0: its first frame stands at 0, every flash is in it
// and no stretch of it goes without a frame for longer than the flashes are
// apart; for a display, and for an area under a left-out window.
TEST_F(ScreenRecordingTest, TheCompanionVideoHasEveryFlashAndNoHole) {
  struct Case {
    const char* name;
    std::optional<Rect> area;
    bool underLeftOutWindow;
  };
  const Case cases[] = {{"display", std::nullopt, false},
                        {"area under a left-out window", Rect{100, 100, 800, 600}, true}};
  constexpr int kFlashes = 4;
  auto settings = UserDefaults::inMemory();
  TempFileManager tempFiles(folder / "recordings", nullptr, test::machineProcesses());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = AIInferenceVideoRecorder::make(
        {provider,
         [](const std::filesystem::path& url, AssetWriter::FileType type) {
           return std::shared_ptr<AssetWriter>(FfmpegAssetWriter::make(url, type));
         },
         tempFiles, *settings});
    test::ToneFlashStimulus stimulus;
    ASSERT_TRUE(stimulus.open(display.name().c_str())) << "the stimulus needs X and PulseAudio";
    const auto content = provider.shareableContent(false, false);
    AIInferenceVideoRecorder::Target target;
    target.displayId = content.displays.front()->displayID;
    target.captureRegion = c.area;
    std::optional<xcb_window_t> cover;
    if (c.underLeftOutWindow) {
      test::XWindowOptions scrim;
      scrim.overrideRedirect = true;
      cover = windows.create(0, 0, 1920, 1080, 0x202020, scrim);
      for (const auto& w : provider.shareableContent(false, false).windows)
        if (w && w->windowID == *cover) target.excludingWindows.emplace().push_back(w);
      ASSERT_TRUE(target.excludingWindows);
    }
    target.timeZeroHostSeconds = Clock::current().hostTimeSeconds();
    recorder->startCapture(target, std::string("companion-") + (c.area ? "area" : "display"));
    // Longer than the companion's quarter second between pictures, so that
    // every flash is in one.
    stimulus.play(kFlashes, 0.5, 0.4);
    stimulus.waitUntilDone();
    std::this_thread::sleep_for(300ms);
    recorder->stopCapture();
    const auto file = recorder->finishWriting();
    if (cover) windows.destroy(*cover);
    ASSERT_TRUE(file);

    const int middle = test::ToneFlashStimulus::kSquare * 3 / 2;
    const int x = middle - (c.area ? static_cast<int>(c.area->x) : 0);
    const int y = middle - (c.area ? static_cast<int>(c.area->y) : 0);
    auto v = test::probeVideo(*file, test::LumaPoint{x, y});
    ASSERT_FALSE(v.pointLuma.empty());
    EXPECT_EQ(v.pointLuma.front().first, 0.0);
    int flashes = 0;
    bool bright = false;
    double longestGap = 0;
    for (std::size_t i = 0; i < v.pointLuma.size(); ++i) {
      const auto [seconds, luma] = v.pointLuma[i];
      if (luma > 128 && !bright) ++flashes;
      bright = luma > 128;
      if (i > 0) longestGap = std::max(longestGap, seconds - v.pointLuma[i - 1].first);
    }
    EXPECT_EQ(flashes, kFlashes) << v.packets.size() << " frames in the file";
    EXPECT_LT(longestGap, test::ToneFlashStimulus::kPeriodSeconds + 0.1);
    EXPECT_EQ(test::ffmpegDecodeComplaints(*file), "");
  }
}

// Runs only in the child process that the test below starts and kills:
// records until killed.
TEST_F(ScreenRecordingTest, DISABLED_CrashHelperRecordsUntilKilled) {
  const char* out = std::getenv("QUENDIX_CAPTURE_CRASH_HELPER_FILE");
  if (!out) GTEST_SKIP() << "runs as the child of the tests that kill a recording";
  const bool still = std::getenv("QUENDIX_CAPTURE_CRASH_HELPER_STILL") != nullptr;
  const char* stopAfter = std::getenv("QUENDIX_CAPTURE_CRASH_HELPER_STOP_AFTER");
  xcb_window_t w = windows.create(200, 200, 960, 540, 0x336699);
  if (!still) windows.animate(w, 960, 540);
  test::RecordingPipeline pipeline(provider, out);
  ASSERT_TRUE(pipeline.start());
  // Tells the parent the host time at which the file's time line begins.
  while (!pipeline.output().snapshot().isFirstFrameWritten) std::this_thread::sleep_for(5ms);
  {
    std::ofstream first(std::string(out) + ".first");
    first.precision(17);
    first << pipeline.output().snapshot().firstSampleTime.seconds() << "\n";
  }
  if (stopAfter) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(stopAfter)));
    windows.stopAnimation();
  }
  std::this_thread::sleep_for(60s);
}

// What the helper above shows while it records.
enum class Content { moving, still, fallingStill };

// Starts the helper above recording into `file`; its pid.
pid_t startCrashHelper(const std::filesystem::path& file, const test::PrivateXDisplay& display,
                       Content content) {
  std::vector<std::string> variables = {"QUENDIX_CAPTURE_CRASH_HELPER_FILE=" + file.string()};
  if (content == Content::still) variables.push_back("QUENDIX_CAPTURE_CRASH_HELPER_STILL=1");
  // Moving for the first second, still after.
  if (content == Content::fallingStill)
    variables.push_back("QUENDIX_CAPTURE_CRASH_HELPER_STOP_AFTER=1.0");
  return display.spawnDisabledCase("ScreenRecordingTest.DISABLED_CrashHelperRecordsUntilKilled",
                                   std::move(variables));
}

// SIGKILL at a random moment, moving and still screens mixed: every file
// left behind plays to within half a second of the kill.
TEST_F(ScreenRecordingTest, AKillAtAnyMomentLeavesAFileThatPlaysToWithinHalfASecondOfIt) {
  struct Round {
    const char* name;
    Content content;
    double killFrom, killTo;  // seconds after the first frame
  };
  const Round rounds[] = {
      {"moving", Content::moving, 0.8, 3.5},
      {"still", Content::still, 0.8, 3.5},
      // Killed soon after the motion stops, where the frames held back from
      // a moving screen meet the first repeat of the still one.
      {"falling still", Content::fallingStill, 1.2, 1.7},
      {"still", Content::still, 0.8, 3.5},
  };
  std::mt19937 random(std::random_device{}());
  for (std::size_t round = 0; round < std::size(rounds); ++round) {
    const Round& r = rounds[round];
    SCOPED_TRACE(r.name);
    const auto file = folder / ("killed-" + std::to_string(round) + ".mp4");
    const std::filesystem::path firstFile = file.string() + ".first";
    pid_t child = startCrashHelper(file, display, r.content);
    ASSERT_NE(child, 0);
    double first = 0;
    const auto begin = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - begin < 20s && first == 0) {
      std::this_thread::sleep_for(10ms);
      std::ifstream in(firstFile);
      if (!(in >> first)) first = 0;
    }
    const double wait = std::uniform_real_distribution<double>(r.killFrom, r.killTo)(random);
    if (first > 0) {
      const double target = first + wait;
      while (MediaTime::hostNow().seconds() < target) std::this_thread::sleep_for(1ms);
    }
    const double killedAt = MediaTime::hostNow().seconds();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GT(first, 0) << "the helper never wrote its first frame";
    ASSERT_TRUE(WIFSIGNALED(status));

    auto v = test::probeVideo(file);
    ASSERT_TRUE(v.opened) << "a file left by a kill must open";
    EXPECT_EQ(v.decodeErrors, 0);
    EXPECT_EQ(test::ffmpegDecodeComplaints(file), "");
    const double recorded = killedAt - first;
    std::cout << r.name << ": killed after " << recorded << " s, file plays " << v.durationSeconds
              << " s\n";
    EXPECT_GE(v.durationSeconds, recorded - 0.5) << "killed after " << recorded << " s";
  }
}

TEST_F(ScreenRecordingTest, AFileLeftByAKilledWriterPlaysUpToItsLastFragment) {
  const auto file = folder / "killed.mp4";
  const pid_t child = startCrashHelper(file, display, Content::moving);
  ASSERT_NE(child, 0);

  // Let it write about three seconds of fragments, then kill it mid-stride.
  test::ProbedVideo seen;
  test::waitUntil(
      [&] {
        seen = {};
        if (std::filesystem::exists(file)) test::probeBoxes(file, seen);
        return seen.moofCount >= 9;
      },
      20s);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(seen.moofCount, 9) << "the child never wrote three seconds";

  auto v = test::probeVideo(file);
  ASSERT_TRUE(v.opened) << "a crash-left file must open";
  EXPECT_EQ(v.codec, "h264");
  EXPECT_EQ(v.decodeErrors, 0);
  EXPECT_GE(v.packets.size(), 30u);
  EXPECT_GE(v.durationSeconds, 2.5);
  EXPECT_EQ(v.decodedFrames, static_cast<int>(v.packets.size()));
}

}  // namespace
}  // namespace quendix
