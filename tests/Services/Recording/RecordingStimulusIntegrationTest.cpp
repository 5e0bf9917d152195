// A stimulus recorded whole through the manager's tracks, with a pause in
// the middle, and every file read back from the service: tone bursts
// played into the default output, which the system audio hears and the
// microphone (a pipe source the stimulus feeds) hears as they play, a white
// square flashing in the recorded window at each burst with a clock bar that
// tells each picture's time, and clicks injected through XTest (as xdotool
// does, in this process so that the time of each is known to a
// millisecond) at known times and places.
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Services/Recording/RecordingManagerIntegrationFixture.h"
#include "support/HeardBursts.h"
#include "support/ToneFlashStimulus.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;
using Stimulus = test::ToneFlashStimulus;

constexpr int kBursts = 8;
constexpr double kLead = 0.5;  // from the recording's start to burst 0
// Longer than the companion's quarter second between pictures, as are the
// gaps around the pause, so that each flash and each gap is in one of them.
constexpr double kFlashSeconds = 0.35;
// Times from a burst (its number, seconds after it is heard): the pause
// starts after flash 2 and ends before burst 5, which bursts and flashes
// 3 and 4 fall into; the clicks fall in the gaps between the flashes, two
// on either side of the pause.
constexpr std::pair<int, double> kPauseAt{2, 0.7};
constexpr std::pair<int, double> kResumeAt{2, 2.6};
constexpr std::pair<int, double> kClicksAt[] = {{0, 0.75}, {1, 0.75}, {5, 0.75}, {6, 0.75}};
constexpr double kFrame = 1.0 / 60;  // the main video's frame time
constexpr double kAudioTolerance = 0.030;
// An audio track's cut is read from its bursts, whose stamps move in steps
// of up to 10 ms as the stream follows the server's timing reports, and the
// stimulus writes its tone in 10 ms blocks: one frame plus that.
constexpr double kAudioCutTolerance = kFrame + 0.010;
constexpr double kClickTolerance = 0.020;

const std::string kMicrophone = test::processSourceName("quendix_stimulus_mic");

double now() {
  return Clock::current().hostTimeSeconds();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The flashes a video holds, each as the run of pictures in which the
// square's middle is white, with the host time each picture was taken (from
// its clock bar) beside its time in the file.
struct SeenFlash {
  struct Picture {
    double fileTime;
    double barFraction;  // of the square's width
  };
  std::vector<Picture> pictures;
};

std::vector<SeenFlash> flashesIn(const test::ProbedVideo& video, double scale) {
  std::vector<SeenFlash> flashes;
  bool inFlash = false;
  for (std::size_t i = 0; i < video.pointLuma.size() && i < video.rowLuma.size(); ++i) {
    const bool white = video.pointLuma[i].second > 128;
    if (white && !inFlash) flashes.emplace_back();
    inFlash = white;
    if (!white) continue;
    const auto& row = video.rowLuma[i].second;
    std::size_t bar = 0;
    while (bar < row.size() && row[bar] > 128) ++bar;
    flashes.back().pictures.push_back(
        {video.rowLuma[i].first, double(bar) / scale / Stimulus::kSquare});
  }
  return flashes;
}

// Host time minus file time of the pictures of these flashes: the host time
// of the file's zero, as the stretch of the recording they lie in places it.
double hostTimeOfZero(const std::vector<SeenFlash>& seen,
                      const std::vector<Stimulus::Burst>& bursts) {
  std::vector<double> offsets;
  for (std::size_t i = 0; i < seen.size() && i < bursts.size(); ++i) {
    for (const auto& p : seen[i].pictures) {
      // Leave out the first and last pictures: the bar is empty or full there.
      if (p.barFraction <= 0.02 || p.barFraction >= 0.98) continue;
      offsets.push_back(bursts[i].flashHostTime + p.barFraction * kFlashSeconds - p.fileTime);
    }
  }
  return median(offsets);
}

// One recording's video as the test reads it: its flashes before and after
// the pause, and where its zero lies on the host clock in either stretch.
struct VideoTimes {
  bool allFlashes = false;
  double zeroBefore = 0;
  double zeroAfter = 0;
  double cut() const { return zeroAfter - zeroBefore; }
};

class RecordingStimulusIntegration : public test::RecordingManagerIntegration {
 protected:
  void SetUp() override {
    RecordingManagerIntegration::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(loadModule("module-pipe-source source_name=" + kMicrophone + " file=" +
                           microphonePipe.string() + " format=s16le rate=48000 channels=1"));
    setMicrophone(kMicrophone);
    ASSERT_TRUE(injector.isConnected());
  }

  // Presses and releases the left button where the pointer is; the host
  // times around the server's handling of it.
  struct Click {
    double before, after;
  };
  Click click() {
    Click made{now(), 0};
    xcb_connection_t* c = injector.connection();
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    made.after = now();
    return made;
  }

  // Runs the main loop until host time `hostTime`.
  void until(double hostTime) {
    const double left = hostTime - now();
    if (left > 0) let(std::chrono::milliseconds(static_cast<int>(left * 1000)));
  }
  // Runs the main loop until `at.second` after burst `at.first` was heard.
  void until(const Stimulus& stimulus, std::pair<int, double> at) {
    const auto heard = [&] { return stimulus.bursts().size() > std::size_t(at.first); };
    ASSERT_TRUE(loop.runUntil(heard, 10s)) << "burst " << at.first << " never played";
    until(stimulus.bursts()[std::size_t(at.first)].soundHostTime + at.second);
  }

  // The stored file of recording `id` whose key ends with `name`.
  std::optional<std::filesystem::path> stored(const std::string& id, const std::string& name) {
    for (const auto& key : storage.objectKeys())
      if (key.find(id) != std::string::npos && key.ends_with(name)) return storage.objectFile(key);
    return std::nullopt;
  }

  bool xdotool(const std::string& arguments) const {
    return std::system(("DISPLAY=" + display.name() + " xdotool " + arguments).c_str()) == 0;
  }

  const std::filesystem::path microphonePipe = dir.path() / "microphone";
  // The injected input's own connection.
  test::XTestWindows injector{display.name()};
};

TEST_F(RecordingStimulusIntegration, EveryTrackHoldsTheStimulusWhereItHappenedAcrossAPause) {
  test::XWindowOptions other;
  other.namesProcess = false;  // input on the program's own windows is dropped
  const xcb_window_t target = windows.create(150, 150, 640, 480, 0x336699, other);
  const auto window = captureWindow(target);
  ASSERT_TRUE(window) << "the window manager shows the window";
  const auto [clientX, clientY] = windows.rootPosition(target);
  // The square's top-left corner and the clicks' place, on the root.
  const int squareX = clientX + Stimulus::kSquare, squareY = clientY + Stimulus::kSquare;
  const int clickX = clientX + 500, clickY = clientY + 80;

  struct Case {
    const char* name;
    const char* type;
    bool window;
    std::optional<Rect> area;
  };
  const Case cases[] = {
      {"display", "display", false, std::nullopt},
      {"window", "application", true, std::nullopt},
      {"area", "area", false, Rect{100, 100, 800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded rectangle's corner on the root, and its size.
    Rect recorded{0, 0, 1920, 1080};
    if (c.window) recorded = window->frame;
    if (c.area) recorded = *c.area;

    Stimulus stimulus;
    ASSERT_TRUE(stimulus.open(display.name().c_str(), target))
        << "the stimulus needs X and PulseAudio";
    ASSERT_TRUE(stimulus.feedMicrophone(microphonePipe.string()));
    RecordingManager::StartParameters parameters;
    parameters.displayId = provider.shareableContent(false, false).displays.at(0)->displayID;
    parameters.recordingTypeString = c.type;
    parameters.recordingTypeDetails = c.name;
    if (c.window) parameters.window = window;
    parameters.captureRegion = c.area;
    ASSERT_TRUE(drive([&] { manager->startRecording(parameters); }));
    ASSERT_EQ(sessions->currentPhase(), Phase::recording) << shownError;
    const auto id = *defaults->stringForKey(std::string(RecordingState::kRecordingIdKey));
    ASSERT_TRUE(loop.runUntil([&] { return state.videoFirstFrameHostTime().has_value(); }, 10s))
        << "no first frame";

    const double first = now() + kLead;  // when burst 0 is due
    stimulus.play(kBursts, kLead, kFlashSeconds);
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(clickX) + " " + std::to_string(clickY)));
    std::vector<Click> clicks;
    const auto clickAt = [&](std::pair<int, double> at) {
      until(stimulus, at);
      clicks.push_back(click());
    };
    clickAt(kClicksAt[0]);
    clickAt(kClicksAt[1]);
    until(stimulus, kPauseAt);
    const double pauseCalled = now();
    ASSERT_TRUE(drive([&] { manager->pauseRecording(); }));
    ASSERT_EQ(sessions->currentPhase(), Phase::paused);
    until(stimulus, kResumeAt);
    ASSERT_TRUE(drive([&] { manager->resumeRecording(); }));
    const double resumed = now();
    ASSERT_EQ(sessions->currentPhase(), Phase::recording);
    clickAt(kClicksAt[2]);
    clickAt(kClicksAt[3]);
    stimulus.waitUntilDone();
    until(stimulus, {kBursts - 1, kFlashSeconds + 0.3});
    ASSERT_TRUE(drive([&] { manager->completeRecording(); }));
    ASSERT_TRUE(drive([&] { manager->waitForBackgroundWork(); }));
    ASSERT_TRUE(services->completed) << services->failure;
    const auto recording = recordings->recording(id);
    ASSERT_TRUE(recording && recording->completion);
    const auto& body = *recording->completion;

    // The bursts the recording holds: those whose flash ended before the
    // pause began and those that began after it ended.
    const auto bursts = stimulus.bursts();
    ASSERT_EQ(bursts.size(), std::size_t(kBursts));
    std::vector<Stimulus::Burst> before, after;
    for (const auto& b : bursts) {
      if (b.flashHostTime + kFlashSeconds < pauseCalled) before.push_back(b);
      if (b.soundHostTime > resumed) after.push_back(b);
    }
    std::string schedule;
    for (const auto& b : bursts)
      schedule += " " + std::to_string(int((b.soundHostTime - first) * 1000));
    ASSERT_EQ(before.size() + after.size(), std::size_t(kBursts - 2))
        << "the pause took too long to start or end for the stimulus's gaps; bursts at" << schedule
        << " ms, pause from " << int((pauseCalled - first) * 1000) << " to "
        << int((resumed - first) * 1000) << " ms";

    // Every file plays through without a complaint.
    const auto mainFile = storage.objectFile(body["main_video_s3_key"].get<std::string>());
    const auto companionFile = stored(id, "ai-inference-video.mp4");
    const auto microphoneFile = stored(id, "microphone-audio.m4a");
    const auto systemFile = stored(id, "system-audio.m4a");
    const auto eventsFile = stored(id, "/events.json");
    std::string keys;
    for (const auto& key : storage.objectKeys()) keys += key + "\n";
    ASSERT_TRUE(mainFile && companionFile && microphoneFile && systemFile && eventsFile)
        << "stored:\n"
        << keys;
    for (const auto& [track, file] : {std::pair{"main video", *mainFile},
                                      {"companion video", *companionFile},
                                      {"microphone", *microphoneFile},
                                      {"system audio", *systemFile}}) {
      const auto complaints = test::ffmpegDecodeComplaints(file);
      if (complaints.empty()) continue;
      std::string times;
      const auto probe = test::probeVideo(file);
      for (const auto& p : probe.packets)
        times += " " + std::to_string(p.pts * 1000 * probe.timeBaseNum / probe.timeBaseDen);
      ADD_FAILURE() << track << ": " << complaints << "its frames (ms):" << times;
    }

    // The videos: every flash outside the pause, none from inside it, and
    // where their zero lies on either side of the pause.
    const auto readVideo = [&](const std::filesystem::path& file, const char* track) {
      VideoTimes times;
      auto probe = test::probeVideo(file);
      const double scale = probe.width / recorded.width;
      const int x = static_cast<int>((squareX - recorded.x) * scale);
      const int y = static_cast<int>((squareY - recorded.y) * scale);
      const int size = static_cast<int>(Stimulus::kSquare * scale);
      probe = test::probeVideo(
          file, test::LumaPoint{x + size / 2, y + size / 4},
          test::LumaRow{
              x, y + static_cast<int>((Stimulus::kStripTop + Stimulus::kStripHeight / 2) * scale),
              size});
      const auto seen = flashesIn(probe, scale);
      std::string pictures;
      for (std::size_t i = 0; i < probe.pointLuma.size(); ++i)
        pictures += " " + std::to_string(int(probe.pointLuma[i].first * 1000)) +
                    (probe.pointLuma[i].second > 128 ? "*" : "");
      EXPECT_EQ(seen.size(), before.size() + after.size())
          << track << ": flashes seen; its pictures (ms, * when flashing):" << pictures;
      if (seen.size() != before.size() + after.size()) return times;
      times.allFlashes = true;
      const std::vector<SeenFlash> seenBefore(seen.begin(), seen.begin() + before.size());
      const std::vector<SeenFlash> seenAfter(seen.begin() + before.size(), seen.end());
      times.zeroBefore = hostTimeOfZero(seenBefore, before);
      times.zeroAfter = hostTimeOfZero(seenAfter, after);
      std::printf("%s %s: %zu flashes, zero at %+.1f ms from the first frame's, cut %.1f ms\n",
                  c.name, track, seen.size(),
                  (times.zeroBefore - *state.videoFirstFrameHostTime()) * 1000, times.cut() * 1000);
      return times;
    };
    const VideoTimes main = readVideo(*mainFile, "main video");
    const VideoTimes companion = readVideo(*companionFile, "companion video");
    ASSERT_TRUE(main.allFlashes);
    std::printf("%s: pause from %.3f s to %.3f s of the stimulus, %.1f ms between the calls\n",
                c.name, pauseCalled - first, resumed - first, (resumed - pauseCalled) * 1000);
    if (companion.allFlashes) {
      EXPECT_NEAR(companion.cut(), main.cut(), kFrame) << "companion video's cut";
    }

    // The audio tracks: each burst where its flash is in the main video,
    // after the offset sent for the microphone (the system audio has none:
    // its zero is the main video's).
    const double microphoneOffset = body.value("microphone_offset_ms", 0) / 1000.0;
    std::printf("%s: microphone offset %.0f ms\n", c.name, microphoneOffset * 1000);
    struct Track {
      const char* name;
      std::filesystem::path file;
      double offset;
    };
    for (const Track& track : {Track{"microphone", *microphoneFile, microphoneOffset},
                               Track{"system audio", *systemFile, 0.0}}) {
      SCOPED_TRACE(track.name);
      const auto audio = test::probeAudio(track.file);
      ASSERT_TRUE(audio.opened);
      test::HeardBursts heard(kBursts);
      for (const auto& chunk : audio.chunks)
        heard.add(chunk.seconds, audio.sampleRate, chunk.samples.data(), chunk.samples.size(), 1);
      std::vector<double> leadsBefore, leadsAfter;
      for (const auto* part : {&before, &after}) {
        const double zero = part == &before ? main.zeroBefore : main.zeroAfter;
        for (const auto& b : *part) {
          // The flash's time in the main video, and the burst's there.
          const double flash = b.flashHostTime - zero;
          const auto onset =
              heard.onsetBetween(flash + track.offset - 0.4, flash + track.offset + 0.4);
          ASSERT_TRUE(onset) << "burst " << b.number << " is not in the file";
          EXPECT_EQ(onset->number, b.number) << "another burst's pitch";
          const double heardAt = onset->time - track.offset;
          std::printf("%s %s burst %d: %+.1f ms from its flash\n", c.name, track.name, b.number,
                      (heardAt - flash) * 1000);
          EXPECT_NEAR(heardAt, flash, kAudioTolerance) << "burst " << b.number;
          (part == &before ? leadsBefore : leadsAfter).push_back(b.soundHostTime - onset->time);
        }
      }
      const double cut = median(leadsAfter) - median(leadsBefore);
      std::printf("%s %s: cut %.1f ms\n", c.name, track.name, cut * 1000);
      EXPECT_NEAR(cut, main.cut(), kAudioCutTolerance) << "the pause cut from the " << track.name;
    }

    // The time-line: each click within 20 ms of when it was made, at its
    // place in the recorded rectangle; and, after the pause, cut by the same
    // span as the main video.
    std::ifstream in(*eventsFile);
    const auto events = json::Json::parse(in, nullptr, false);
    ASSERT_TRUE(events.is_array());
    std::vector<json::Json> recordedClicks;
    for (const auto& record : events)
      if (record.value("e", "") == "left_click") recordedClicks.push_back(record);
    ASSERT_EQ(recordedClicks.size(), clicks.size()) << events.dump();
    for (std::size_t i = 0; i < clicks.size(); ++i) {
      SCOPED_TRACE("click " + std::to_string(i));
      const bool late = i >= 2;
      const double zero = late ? main.zeroAfter : main.zeroBefore;
      const double t = recordedClicks[i].value("t", 0) / 1000.0;
      std::printf("%s click %zu: at %.1f ms of the video, made in [%.1f, %.1f] ms\n", c.name, i,
                  t * 1000, (clicks[i].before - zero) * 1000, (clicks[i].after - zero) * 1000);
      EXPECT_GE(t, clicks[i].before - zero - kClickTolerance);
      EXPECT_LE(t, clicks[i].after - zero + kClickTolerance);
      EXPECT_EQ(recordedClicks[i].value("x", -1), static_cast<int>(clickX - recorded.x));
      EXPECT_EQ(recordedClicks[i].value("y", -1), static_cast<int>(clickY - recorded.y));
      if (late) {
        // The time-line's cut lies between these, as the clicks' times do.
        const double earliest = clicks[i].before - main.zeroBefore - t;
        const double latest = clicks[i].after - main.zeroBefore - t;
        EXPECT_GE(main.cut(), earliest - kFrame) << "the time-line's cut";
        EXPECT_LE(main.cut(), latest + kFrame) << "the time-line's cut";
      }
    }
  }
}

}  // namespace
}  // namespace quendix
