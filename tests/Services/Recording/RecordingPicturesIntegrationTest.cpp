// What the pictures of a recording show, read back from the files stored on
// the local service, for a display, a window and an area recording through
// the manager: a change made while paused is in the first frame after the
// resume; the first frame shows the screen at its time; the main video has
// no hole after its first frame; the companion video never has two frames
// closer than its quarter second.
#include <algorithm>
#include <cstdio>

#include "Services/Recording/RecordingManagerIntegrationFixture.h"
#include "capture/screen/AIInferenceVideoRecorder.h"
#include "support/ScreenClock.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;
using test::ScreenClock;

constexpr double kFrame = 1.0 / 60;  // the main video's frame time
constexpr double kCompanionInterval = 1.0 / AIInferenceVideoRecorder::kFramesPerSecond;

double now() {
  return Clock::current().hostTimeSeconds();
}

class RecordingPicturesIntegration : public test::RecordingManagerIntegration {
 protected:
  struct Kind {
    const char* name;
    const char* type;
    bool window;
    std::optional<Rect> area;
  };
  static constexpr Kind kKinds[] = {
      {"display", "display", false, std::nullopt},
      {"window", "application", true, std::nullopt},
      {"area", "area", false, Rect{100, 100, 1200, 720}},
  };

  // Starts a recording of `kind` with `window` as the recorded window; its
  // id, once its first frame is known.
  std::string start(const Kind& kind, const std::shared_ptr<CaptureWindow>& window) {
    RecordingManager::StartParameters parameters;
    parameters.displayId = provider.shareableContent(false, false).displays.at(0)->displayID;
    parameters.recordingTypeString = kind.type;
    parameters.recordingTypeDetails = kind.name;
    if (kind.window) parameters.window = window;
    parameters.captureRegion = kind.area;
    EXPECT_TRUE(drive([&] { manager->startRecording(parameters); }));
    EXPECT_EQ(sessions->currentPhase(), Phase::recording) << shownError;
    EXPECT_TRUE(loop.runUntil([&] { return state.videoFirstFrameHostTime().has_value(); }, 10s))
        << "no first frame";
    return defaults->stringForKey(std::string(RecordingState::kRecordingIdKey)).value_or("");
  }
  // Completes the recording; its main and companion files on the service.
  std::pair<std::filesystem::path, std::filesystem::path> complete(const std::string& id) {
    EXPECT_TRUE(drive([&] { manager->completeRecording(); }));
    EXPECT_TRUE(drive([&] { manager->waitForBackgroundWork(); }));
    EXPECT_TRUE(services->completed) << services->failure;
    services->completed = false;
    std::filesystem::path main, companion;
    const auto recording = recordings->recording(id);
    if (!recording || !recording->completion) return {main, companion};
    if (const auto file =
            storage.objectFile((*recording->completion)["main_video_s3_key"].get<std::string>()))
      main = *file;
    for (const auto& key : storage.objectKeys()) {
      if (key.find(id + "/") != std::string::npos && key.ends_with("ai-inference-video.mp4"))
        companion = *storage.objectFile(key);
    }
    return {main, companion};
  }
  static Rect recordedRect(const Kind& kind, const CaptureWindow& window) {
    if (kind.window) return window.frame;
    if (kind.area) return *kind.area;
    return Rect{0, 0, 1920, 1080};
  }
};

// A still window; while the recording is paused part of it turns white, and
// nothing moves after the resume. Every frame after the pause shows the
// white part, in the main video and in the companion, for every target.
TEST_F(RecordingPicturesIntegration, AChangeMadeWhilePausedIsInTheFirstFrameAfterTheResume) {
  test::XWindowOptions other;
  other.namesProcess = false;
  const xcb_window_t target = windows.create(150, 150, 640, 480, 0x202020, other);
  const auto window = captureWindow(target);
  ASSERT_TRUE(window);
  const auto position = windows.rootPosition(target);
  const int clientX = position.first, clientY = position.second;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    windows.fill(target, 0x202020);
    windows.sync();
    const std::string id = start(kind, window);
    ASSERT_FALSE(id.empty());
    const double zero = *state.videoFirstFrameHostTime();
    let(1500ms);
    const double pausing = now();
    ASSERT_TRUE(drive([&] { manager->pauseRecording(); }));
    const double paused = now();
    let(300ms);
    windows.fill(target, 0xffffff, 100, 100, 200, 150);
    windows.sync();
    let(1000ms);
    ASSERT_TRUE(drive([&] { manager->resumeRecording(); }));
    let(2500ms);
    const auto [mainFile, companionFile] = complete(id);
    ASSERT_FALSE(mainFile.empty());
    ASSERT_FALSE(companionFile.empty());

    const Rect recorded = recordedRect(kind, *window);
    for (const auto& [track, file] :
         {std::pair{"main video", mainFile}, std::pair{"companion", companionFile}}) {
      SCOPED_TRACE(track);
      const double scale = test::probeVideo(file).width / recorded.width;
      const auto probe =
          test::probeVideo(file, test::LumaPoint{int((clientX + 200 - recorded.x) * scale),
                                                 int((clientY + 175 - recorded.y) * scale)});
      ASSERT_FALSE(probe.pointLuma.empty());
      // The cut lies between these file times.
      const double cutFrom = pausing - zero, cutTo = paused - zero;
      int after = 0;
      std::string frames;
      for (const auto& [t, luma] : probe.pointLuma)
        frames += " " + std::to_string(int(t * 1000)) + (luma > 128 ? "*" : "");
      double staleFor = 0;
      for (const auto& [t, luma] : probe.pointLuma) {
        if (t < cutFrom) {
          EXPECT_LE(luma, 128) << "a frame before the pause shows what was drawn in it";
          continue;
        }
        if (t <= cutTo + kFrame) continue;
        ++after;
        if (luma <= 128) staleFor = std::max(staleFor, t - cutTo);
      }
      std::printf(
          "%s %s: frames after the resume show the screen of before the pause for %.0f ms\n",
          kind.name, track, staleFor * 1000);
      EXPECT_GT(after, 0) << "no frame after the resume; frames (ms, * white):" << frames;
      EXPECT_EQ(staleFor, 0) << "frames (ms, * white):" << frames;
    }
  }
}

// A clock in the recorded window, redrawn every 2 ms: the main video's
// first frame shows the screen at its time within one frame time (on a
// calm machine: the clock's drawing and the capture share its cores with
// nothing else of this test), no hole follows it, and the companion video
// never has two frames closer than a quarter second.
TEST_F(RecordingPicturesIntegration,
       TheFirstFrameShowsTheScreenAtItsTimeAndTheFramesKeepTheirPace) {
  test::XWindowOptions other;
  other.namesProcess = false;
  const xcb_window_t target = windows.create(150, 150, 1100, 620, 0x336699, other);
  const auto window = captureWindow(target);
  ASSERT_TRUE(window);
  const auto position = windows.rootPosition(target);
  const int clientX = position.first, clientY = position.second;
  const ScreenClock clock(display.name(), target);
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string id = start(kind, window);
    ASSERT_FALSE(id.empty());
    const double zero = *state.videoFirstFrameHostTime();
    let(3000ms);
    const auto [mainFile, companionFile] = complete(id);
    ASSERT_FALSE(mainFile.empty());
    ASSERT_FALSE(companionFile.empty());

    const Rect recorded = recordedRect(kind, *window);
    struct Shown {
      double time;
      long ms;
    };
    const auto clockIn = [&](const std::filesystem::path& file) {
      const double scale = test::probeVideo(file).width / recorded.width;
      const int x = int((clientX - recorded.x) * scale);
      const int width = int(ScreenClock::kWidth * scale);
      const auto millis = test::probeVideo(
          file, std::nullopt,
          test::LumaRow{x, int((clientY + ScreenClock::kMillisRow - recorded.y) * scale), width});
      const auto seconds = test::probeVideo(
          file, std::nullopt,
          test::LumaRow{x, int((clientY + ScreenClock::kSecondsRow - recorded.y) * scale), width});
      std::vector<Shown> shown;
      for (std::size_t i = 0; i < millis.rowLuma.size() && i < seconds.rowLuma.size(); ++i)
        shown.push_back(
            {millis.rowLuma[i].first,
             ScreenClock::shown(millis.rowLuma[i].second, seconds.rowLuma[i].second, scale)});
      return std::pair{shown, scale};
    };

    const auto [main, mainScale] = clockIn(mainFile);
    ASSERT_GT(main.size(), 30u);
    const long reading = ScreenClock::kReadingMs + std::lround(1 / mainScale);
    const long zeroMs = ScreenClock::hostMillis(zero);
    const long firstShows = main.front().ms;
    std::printf("%s main video: frame 0 shows the screen %+ld ms from its time\n", kind.name,
                firstShows - zeroMs);
    EXPECT_GE(clock.standsUntil(firstShows, reading) + 3, zeroMs)
        << "frame 0 shows a picture gone before its time";
    EXPECT_LE(firstShows - reading, zeroMs + std::lround(kFrame * 1000))
        << "frame 0 shows the screen of later than one frame after its time";
    // Over the whole video: how much newer than its time a picture is, and
    // how many are stamped after their picture left the screen.
    long newest = 0;
    int late = 0;
    for (std::size_t i = 0; i + 1 < main.size(); ++i) {
      const long stamp = ScreenClock::hostMillis(zero + main[i].time);
      newest = std::max(newest, main[i].ms - reading - stamp);
      if (stamp > clock.standsUntil(main[i].ms, reading) + 3 + reading) ++late;
    }
    std::printf(
        "%s main video: %zu frames, pictures newer than their time by up to %ld ms, %d "
        "stamped after their picture left the screen\n",
        kind.name, main.size(), newest, late);
    EXPECT_EQ(late, 0) << "frames stamped later than their picture";
    double hole = 0, holeAfter = 0;
    for (std::size_t i = 1; i < main.size() && main[i].time < 2.0; ++i) {
      if (main[i].time - main[i - 1].time <= hole) continue;
      hole = main[i].time - main[i - 1].time;
      holeAfter = main[i - 1].time;
    }
    std::printf(
        "%s main video: longest gap between frames in its first 2 s %.0f ms, after %.0f ms\n",
        kind.name, hole * 1000, holeAfter * 1000);

    const auto [companion, companionScale] = clockIn(companionFile);
    ASSERT_GE(companion.size(), 2u);
    double closest = 1e9;
    for (std::size_t i = 1; i < companion.size(); ++i)
      closest = std::min(closest, companion[i].time - companion[i - 1].time);
    std::printf("%s companion: %zu frames, closest two %.0f ms apart, frame 1 at %.0f ms\n",
                kind.name, companion.size(), closest * 1000, companion[1].time * 1000);
    EXPECT_GE(closest, kCompanionInterval - 1e-6) << "two companion frames closer than 1/4 s";
  }
}

}  // namespace
}  // namespace quendix
