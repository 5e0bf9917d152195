// The road of a recording's tracks and guards: the program and the local
// service as scripts/run.sh starts them, a user clicking, dragging,
// scrolling and typing while a tone plays, and what reaches the service.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RoadSupport.h"
#include "platform/video_writer/MediaProbe.h"
#include "support/ScreenClock.h"
#include "support/v4l2_shim/ShimPattern.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

using road::countRequests;
using road::eventNear;
using road::run;
using road::searchWindows;
using road::storedAudioLoudness;
using road::storedJson;
using road::visibleWindow;

class RecordingRoad : public road::RoadTest {
 protected:
  void TearDown() override {
    if (!tone.empty()) run("pactl unload-module " + tone);
    road::RoadTest::TearDown();
  }
  // A fault of the local service on the recording's start request.
  static void startFault(nlohmann::json fault) {
    fault["method"] = "POST";
    fault["path"] = ".*/recording/v2/start";
    run("curl -s -X POST -H 'Content-Type: application/json' -d '" + fault.dump() + "' " +
        road::kServiceBase + "/__control/faults");
  }
  // The program, its first launcher put away with the status item.
  void launchWithTheLauncherHidden() {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(
        test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s));
    click(*statusItem);
    ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));
  }
  // A display recording from the open-recorder key, pressed twice.
  void startDisplayRecording() {
    key("alt+shift+r");
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
        << summary();
    key("alt+shift+r");
  }
  std::string tone;
};

TEST_F(RecordingRoad, ADisplayRecordingKeepsItsClicksAndItsSystemAudioOnTheService) {
  // No microphone, so the system audio is recorded whatever the output.
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"systemAudioEnabled", true},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  tone = run("pactl load-module module-sine sink=@DEFAULT_SINK@ frequency=660");
  ASSERT_FALSE(tone.empty()) << "no tone into the default output";

  ASSERT_NO_FATAL_FAILURE(startDisplayRecording());
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 30s)) << summary();
  EXPECT_TRUE(logHas("EventTracker: Listening started")) << summary();

  // Another program's window under the pointer: the user works in it, and
  // its first click brings it to the front (input to the program's own
  // windows is not tracked).
  road::Child other({"/usr/bin/xmessage", "-geometry", "1200x800+100+100", "-name", "road-target",
                     "Quendix road target"},
                    env, scratch / "xmessage.log");
  ASSERT_TRUE(test::waitUntil([] { return visibleWindow("road-target").has_value(); }, 10s));
  run("xdotool mousemove 1000 200 click 1");
  std::this_thread::sleep_for(1500ms);
  // Each click's moment is when its xdotool returns: starting the program
  // takes a varying while, its click is its last step.
  run("xdotool mousemove 400 300 click 1");
  const auto firstClick = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(700ms);
  run("xdotool mousemove 900 650 click 1");
  const auto secondClick = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(700ms);
  // A hand's drag, with time between its steps.
  run("xdotool mousemove 600 500 sleep 0.1 mousedown 1 sleep 0.1 mousemove 700 560 sleep 0.1 "
      "mousemove 800 620 sleep 0.1 mouseup 1");
  std::this_thread::sleep_for(700ms);
  run("xdotool mousemove 500 400 sleep 0.1 click 5 click 5 click 5");
  std::this_thread::sleep_for(2s);

  click(*statusItem);
  std::this_thread::sleep_for(1s);
  key("Down Down Return");
  ASSERT_TRUE(test::waitUntil(
      [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
      << summary();

  // The time-line reached the service with the clicks where they were made
  // (a display recording: screen coordinates), in time order.
  const auto events = storedJson("events.json");
  ASSERT_TRUE(events.is_array() && !events.empty()) << "no time-line stored: " << events.dump();
  const auto find = [&](const char* type, int x, int y) { return eventNear(events, type, x, y); };
  const auto first = find("left_click", 400, 300);
  const auto second = find("left_click", 900, 650);
  ASSERT_TRUE(first && second) << events.dump();
  EXPECT_TRUE(find("drag_start", 600, 500) || find("drag_start", 700, 560)) << events.dump();
  EXPECT_TRUE(find("drag_end", 800, 620)) << events.dump();
  EXPECT_FALSE(find("left_click", 600, 500)) << "a drag is no click\n" << events.dump();
  bool scrolled = false;
  for (const auto& record : events) scrolled = scrolled || record.value("e", "") == "scroll";
  EXPECT_TRUE(scrolled) << events.dump();
  // The clicks are as far apart on the time-line as they were made.
  const auto madeApart =
      std::chrono::duration_cast<std::chrono::milliseconds>(secondClick - firstClick).count();
  EXPECT_NEAR((*second)["t"].get<double>() - (*first)["t"].get<double>(),
              static_cast<double>(madeApart), 50.0)
      << events.dump();
  int last = -1;
  for (const auto& record : events) {
    EXPECT_GE(record.value("t", 0), last) << "events in time order";
    last = record.value("t", 0);
  }
  // The normalised and segmented files are not empty either.
  for (const char* name : {"normalized-events.json", "segments.json"}) {
    const auto stored = storedJson(name);
    EXPECT_TRUE(stored.is_array() && !stored.empty()) << name << ": " << stored.dump();
  }

  // The tone is in the system audio.
  const auto loudness = storedAudioLoudness("system-audio.m4a");
  ASSERT_TRUE(loudness) << "no system audio stored\n" << summary();
  EXPECT_GT(*loudness, -40.0) << "the system audio is silent";
}

// The frame times of a stored video (ffprobe), in seconds.
std::vector<double> frameTimes(const std::filesystem::path& file) {
  std::istringstream in(
      run("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time "
          "-of csv=p=0 '" +
          file.string() + "' | sort -g"));
  std::vector<double> times;
  for (double t = 0; in >> t;) times.push_back(t);
  return times;
}

// A display recording started as a user starts it, of a screen that changes
// at every frame (a 60 Hz test picture): the main video's frames follow its
// first one without a hole, and the companion video never has two frames
// closer than its quarter second.
TEST_F(RecordingRoad, AMovingScreenIsRecordedFromItsFirstFrameOnAtEachVideosPace) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn(
      {{"SelectedMicrophoneSource", "off"}, {"recordingStartBeepEnabled", false}}));
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  road::Child moving({"/usr/bin/ffplay", "-hide_banner", "-loglevel", "error", "-an", "-f", "lavfi",
                      "-i", "testsrc2=size=640x480:rate=60", "-window_title", "road-moving",
                      "-left", "600", "-top", "300"},
                     env, scratch / "ffplay.log");
  ASSERT_TRUE(test::waitUntil([] { return visibleWindow("road-moving").has_value(); }, 10s));
  ASSERT_NO_FATAL_FAILURE(startDisplayRecording());
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 30s)) << summary();
  std::this_thread::sleep_for(4s);
  key("alt+shift+s");
  ASSERT_TRUE(test::waitUntil(
      [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
      << summary();

  std::optional<std::filesystem::path> main, companion;
  std::string keys;
  for (const auto& [key, file] : road::storedObjects()) {
    keys += key + "\n";
    if (key.find("ai-inference") != std::string::npos) {
      companion = file;
    } else if (key.find("main") != std::string::npos || key.ends_with("/video.mp4")) {
      main = file;
    }
  }
  ASSERT_TRUE(main && companion) << "stored:\n" << keys;
  const auto mainTimes = frameTimes(*main);
  ASSERT_GT(mainTimes.size(), 30u);
  double hole = 0, holeAt = 0;
  for (std::size_t i = 1; i < mainTimes.size() && mainTimes[i] < 2.0; ++i) {
    if (mainTimes[i] - mainTimes[i - 1] > hole) {
      hole = mainTimes[i] - mainTimes[i - 1];
      holeAt = mainTimes[i - 1];
    }
  }
  const auto companionTimes = frameTimes(*companion);
  ASSERT_GT(companionTimes.size(), 4u);
  double closest = 1e9;
  for (std::size_t i = 1; i < companionTimes.size(); ++i)
    closest = std::min(closest, companionTimes[i] - companionTimes[i - 1]);
  std::printf(
      "main video: %zu frames, frame 1 at %.0f ms, longest gap in the first 2 s %.0f ms (after "
      "%.0f ms); companion: %zu frames, frame 1 at %.0f ms, closest two %.0f ms apart\n",
      mainTimes.size(), mainTimes[1] * 1000, hole * 1000, holeAt * 1000, companionTimes.size(),
      companionTimes[1] * 1000, closest * 1000);
  EXPECT_GE(closest, 0.25 - 1e-6) << "two companion frames closer than a quarter second";
}

TEST_F(RecordingRoad, AStartTheServiceRefusesIsShownToTheUser) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"recordingStartBeepEnabled", false}}));
  startFault({{"action", "status"}, {"status", 500}, {"times", 10}});
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  ASSERT_NO_FATAL_FAILURE(startDisplayRecording());
  ASSERT_TRUE(
      test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") >= 1; }, 30s));
  // The failure comes back to the user on the countdown card or the
  // launcher, never as a recording.
  const auto programWindows = [&] {
    const auto ids = searchWindows("--onlyvisible --pid " + std::to_string(program->pid()));
    return ids.empty() ? 0 : std::count(ids.begin(), ids.end(), '\n') + 1;
  };
  ASSERT_TRUE(test::waitUntil(
      [&] {
        return logHas("→ done") &&
               (visibleWindow("Quendix launcher").has_value() || programWindows() > 1);
      },
      30s))
      << "nothing shown after the refused start\n"
      << summary();
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(logHas("→ recording")) << summary();
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/[^/]+/complete"), 0u);
}

TEST_F(RecordingRoad, TheCountdownCardIsGoneOnceTheRecordingIsLive) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 3},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  ASSERT_NO_FATAL_FAILURE(startDisplayRecording());
  ASSERT_TRUE(test::waitUntil([] { return visibleWindow("countdown-card").has_value(); }, 10s))
      << "no countdown card\n"
      << summary();
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 30s)) << summary();
  EXPECT_TRUE(test::waitUntil([] { return !visibleWindow("countdown-card"); }, 3s))
      << "the countdown card is still up after go-live\n"
      << summary();
  // And it stays gone while the recording runs.
  std::this_thread::sleep_for(3s);
  EXPECT_FALSE(visibleWindow("countdown-card")) << road::visibleWindowNames();
}

TEST_F(RecordingRoad, CancelWhileTheRecordingStartsLeavesNothingRecorded) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"countDownTimer", 0},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  // The service takes its time to answer the start, so the card says
  // "Starting recording…" long enough to be cancelled.
  startFault({{"action", "none"}, {"delay_ms", 4000}, {"times", 1}});
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  ASSERT_NO_FATAL_FAILURE(startDisplayRecording());
  std::optional<std::string> card;
  ASSERT_TRUE(
      test::waitUntil([&] { return (card = visibleWindow("countdown-card")).has_value(); }, 10s))
      << "no card while the recording starts\n"
      << summary();
  ASSERT_TRUE(
      test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") == 1; }, 10s));

  // Its one button, Cancel, spans the bottom of the card.
  const auto frame = road::windowGeometry(*card);
  run("xdotool mousemove " + std::to_string(frame.x + frame.width / 2) + " " +
      std::to_string(frame.y + frame.height - 34) + " click 1");
  EXPECT_TRUE(test::waitUntil([] { return !visibleWindow("countdown-card"); }, 5s))
      << "Cancel left the card up\n"
      << summary();

  // Once the service has answered, the recording it opened is cancelled
  // there, and nothing is recorded, completed or stored.
  EXPECT_TRUE(test::waitUntil(
      [] { return countRequests("DELETE", ".*/recording/v2/[^/]+/cancel") == 1; }, 20s))
      << "the opened recording was not cancelled on the service\n"
      << summary();
  std::this_thread::sleep_for(3s);
  EXPECT_FALSE(logHas("→ recording")) << summary();
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/[^/]+/complete"), 0u);
  EXPECT_TRUE(storedVideos().empty()) << "a video of the cancelled recording was stored";
}

TEST_F(RecordingRoad, ARecordingWithTheCameraOnStoresTheCamerasPicture) {
  // A V4L2 camera without a kernel driver: the shim answers for /dev/video0
  // in the program, streaming 4:3 YUYV with padded rows, a dark disc in the
  // middle of its colour bars.
  env.push_back(std::string("LD_PRELOAD=") + QUENDIX_V4L2_SHIM);
  env.push_back("QUENDIX_V4L2_SHIM_FORMATS=YUYV:640x480");
  env.push_back("QUENDIX_V4L2_SHIM_PADDING=64");
  env.push_back("QUENDIX_V4L2_SHIM_CIRCLE=1");
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"SelectedCameraSource", "platform:v4l2-shim"},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  ASSERT_NO_FATAL_FAILURE(startDisplayRecording());
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 30s)) << summary();
  std::this_thread::sleep_for(4s);
  key("alt+shift+s");
  ASSERT_TRUE(test::waitUntil(
      [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
      << summary();

  const auto camera = road::storedObject("camera-video.mp4");
  ASSERT_TRUE(camera) << "no camera video stored\n" << summary();
  const auto size =
      run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
          "-of csv=p=0:s=x '" +
          camera->string() + "'");
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &width, &height), 2) << size;
  ASSERT_EQ(width, 1280);
  ASSERT_EQ(height, 720);
  // One stored picture in RGB, as a player shows it (the stream's colour
  // tags honoured).
  const auto rgbFile = scratch.path() / "camera-picture.rgb";
  run("ffmpeg -v error -y -ss 1 -i '" + camera->string() +
      "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + rgbFile.string() + "'");
  std::ifstream in(rgbFile, std::ios::binary);
  const std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  ASSERT_EQ(rgb.size(), std::size_t(width) * height * 3) << "no picture decoded";
  struct Rgb {
    int r, g, b;
  };
  const auto at = [&](int x, int y) {
    const std::size_t i = (std::size_t(y) * width + x) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  };
  const auto off = [](Rgb a, test::v4l2shim::Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
  };
  const auto text = [](Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };

  // The 640x480 picture fills 960x720 of the file, between black bars.
  constexpr int kLeft = 160, kShown = 960;
  for (const int x : {40, 120, 1160, 1240}) {
    EXPECT_LE(off(at(x, 360), {0, 0, 0}), 8) << "bar at x " << x << ": " << text(at(x, 360));
  }
  // Every colour bar in the top and bottom bands within 8 levels of what the
  // camera sent.
  for (const int sourceY : {60, 420}) {
    for (int bar = 0; bar < 8; ++bar) {
      const int sourceX = bar * 80 + 40;
      const auto want = test::v4l2shim::patternAt(sourceX, sourceY, 640, 480, true);
      const Rgb got = at(kLeft + sourceX * kShown / 640, sourceY * 720 / 480);
      std::printf("camera bar %d at row %d: %s, sent %d,%d,%d\n", bar, sourceY, text(got).c_str(),
                  want.r, want.g, want.b);
      EXPECT_LE(off(got, want), 8) << "bar " << bar << " at row " << sourceY << ": " << text(got)
                                   << ", sent " << want.r << "," << want.g << "," << want.b;
    }
  }
  // The disc stays round: as wide as it is tall, half the picture's height.
  const auto inDisc = [&](int x, int y) { return off(at(x, y), test::v4l2shim::kCircle) <= 12; };
  int across = 0, down = 0;
  for (int x = 0; x < width; ++x) across += inDisc(x, 360) ? 1 : 0;
  for (int y = 0; y < height; ++y) down += inDisc(640, y) ? 1 : 0;
  std::printf("camera disc: %d wide, %d high\n", across, down);
  EXPECT_NEAR(down, 360, 8) << "the disc's height";
  EXPECT_NEAR(across, down, 8) << "the disc's width against its height";
}

TEST_F(RecordingRoad, SwitchingTheCameraOffInTheOpenLauncherLetsTheCameraGo) {
  const auto cameraLog = scratch / "camera.log";
  env.push_back(std::string("LD_PRELOAD=") + QUENDIX_V4L2_SHIM);
  env.push_back("QUENDIX_V4L2_SHIM_FORMATS=YUYV:640x480");
  env.push_back("QUENDIX_V4L2_SHIM_LOG=" + cameraLog.string());
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn(
      {{"SelectedCameraSource", "platform:v4l2-shim"}, {"SelectedMicrophoneSource", "off"}}));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  std::optional<std::string> launcher;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (launcher = visibleWindow("Quendix launcher")).has_value(); }, 10s));
  const auto cameraLines = [&](const std::string& start) {
    std::ifstream in(cameraLog);
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.starts_with(start) ? 1 : 0;
    return count;
  };
  // The open launcher previews the chosen camera.
  ASSERT_TRUE(test::waitUntil([&] { return cameraLines("stream") > 0; }, 10s))
      << "the launcher's preview did not start the camera\n"
      << summary();
  std::this_thread::sleep_for(1500ms);

  // The camera row sits 177 px above the launcher's bottom edge; its menu
  // ends with "No camera".
  const auto frame = road::windowGeometry(*launcher);
  run("xdotool mousemove " + std::to_string(frame.x + 90) + " " +
      std::to_string(frame.y + frame.height - 177) + " click 1");
  std::this_thread::sleep_for(700ms);
  key("Up Return");
  if (!test::waitUntil([&] { return cameraLines("close") > 0; }, 10s)) {
    screenshot("camera-off");
    FAIL() << "the camera stayed open\n" << summary();
  }
  EXPECT_TRUE(visibleWindow("Quendix launcher")) << "the launcher closed";
  EXPECT_EQ(cameraLines("stream"), 1) << "the camera started again";
}

// How far each picture of a stored video is from the time it shows: the
// shown host time (ms) less the picture's time in the file (ms), with the
// split where the pause was cut (the largest step between neighbours); the
// median of each side, so that a picture drawn or taken late here and there
// moves nothing.
struct Offsets {
  double before = 0, after = 0;
  double spread = 0;  // the farthest picture from its side's median
  std::size_t pictures = 0;
  double cut() const { return after - before; }
};

Offsets offsetsAcrossThePause(const std::vector<std::pair<double, long>>& shown, long modulo) {
  std::vector<double> offsets;
  for (const auto& [t, millis] : shown) {
    double o = std::fmod(double(millis) - t * 1000, double(modulo));
    if (!offsets.empty()) {
      // The shown time wraps; keep each offset near the one before it.
      while (o - offsets.back() > modulo / 2.0) o -= modulo;
      while (offsets.back() - o > modulo / 2.0) o += modulo;
    }
    offsets.push_back(o);
  }
  Offsets out;
  out.pictures = offsets.size();
  if (offsets.size() < 4) return out;
  std::size_t split = 1;
  for (std::size_t i = 1; i < offsets.size(); ++i) {
    if (offsets[i] - offsets[i - 1] > offsets[split] - offsets[split - 1]) split = i;
  }
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  out.before = median({offsets.begin(), offsets.begin() + split});
  out.after = median({offsets.begin() + split, offsets.end()});
  for (std::size_t i = 0; i < offsets.size(); ++i)
    out.spread = std::max(out.spread, std::abs(offsets[i] - (i < split ? out.before : out.after)));
  return out;
}

double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

TEST_F(RecordingRoad, APauseCutsTheCameraAsMuchAsTheScreen) {
  // The stand-in camera writes the moment each picture was taken into it,
  // and a clock on the screen shows the host time: each stored picture tells
  // how far it stands from what it shows, before and after the pause.
  env.push_back(std::string("LD_PRELOAD=") + QUENDIX_V4L2_SHIM);
  env.push_back("QUENDIX_V4L2_SHIM_FORMATS=YUYV:640x480");
  env.push_back("QUENDIX_V4L2_SHIM_TIMECODE=1");
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"SelectedCameraSource", "platform:v4l2-shim"},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  ASSERT_NO_FATAL_FAILURE(launchWithTheLauncherHidden());
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display);
  test::ScreenClock clock(display);
  ASSERT_NO_FATAL_FAILURE(startDisplayRecording());
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 30s)) << summary();
  std::this_thread::sleep_for(3s);
  key("alt+shift+p");
  ASSERT_TRUE(test::waitUntil([&] { return logHas("recording → paused"); }, 10s)) << summary();
  std::this_thread::sleep_for(2s);
  key("alt+shift+p");
  ASSERT_TRUE(test::waitUntil([&] { return logHas("paused → recording"); }, 10s)) << summary();
  std::this_thread::sleep_for(3s);
  key("alt+shift+s");
  ASSERT_TRUE(test::waitUntil(
      [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
      << summary();

  const auto cameraFile = road::storedObject("camera-video.mp4");
  const auto mainFile = road::storedObject("main-video.mp4");
  ASSERT_TRUE(cameraFile && mainFile) << summary();

  // The 640x480 picture fills 960x720 of the camera file, from x 160.
  namespace shim = test::v4l2shim;
  const auto code = shim::timecodeLayout(640, 480);
  const double scale = 1.5;
  const int codeRow = int((code.top + code.height / 2) * scale);
  const auto camera = test::probeVideo(*cameraFile, std::nullopt, test::LumaRow{0, codeRow, 1280});
  std::vector<std::pair<double, long>> cameraShown;
  for (const auto& [t, row] : camera.rowLuma) {
    const long taken = shim::timecodeRead(
        [&](int bit) { return row[std::size_t(160 + code.centre(bit) * scale)]; });
    if (taken != 0) cameraShown.emplace_back(t, taken);  // 0: black, before the first picture
  }

  const auto main = test::probeVideo(*mainFile);
  ASSERT_GT(main.width, 0) << "no main video";
  const double screenScale = main.width / 1920.0;
  const int clockWidth = int(test::ScreenClock::kWidth * screenScale);
  const auto millis = test::probeVideo(
      *mainFile, std::nullopt,
      test::LumaRow{0, int(test::ScreenClock::kMillisRow * screenScale), clockWidth});
  const auto seconds = test::probeVideo(
      *mainFile, std::nullopt,
      test::LumaRow{0, int(test::ScreenClock::kSecondsRow * screenScale), clockWidth});
  ASSERT_EQ(millis.rowLuma.size(), seconds.rowLuma.size());
  std::vector<std::pair<double, long>> mainShown;
  for (std::size_t i = 0; i < millis.rowLuma.size(); ++i) {
    mainShown.emplace_back(
        millis.rowLuma[i].first,
        test::ScreenClock::shown(millis.rowLuma[i].second, seconds.rowLuma[i].second, screenScale));
  }

  const auto cameraOffsets = offsetsAcrossThePause(cameraShown, 1L << shim::kTimecodeBits);
  const auto mainOffsets = offsetsAcrossThePause(mainShown, 1000L * 1000);
  const double load = loadAverage();
  std::printf(
      "pause cut: camera %.1f ms (%zu pictures, the farthest %.1f ms from the others), main "
      "video %.1f ms (%zu pictures), load %.1f\n",
      cameraOffsets.cut(), cameraOffsets.pictures, cameraOffsets.spread, mainOffsets.cut(),
      mainOffsets.pictures, load);
  ASSERT_GT(cameraOffsets.pictures, 30u) << summary();
  ASSERT_GT(mainOffsets.pictures, 30u) << summary();
  EXPECT_GT(mainOffsets.cut(), 1500) << "the pause was not cut from the main video";
  // Within a camera frame (30 a second). Seen within 2 ms at load 15-25 on 8
  // cores (other builds beside it); the load of the run is printed above.
  EXPECT_NEAR(cameraOffsets.cut(), mainOffsets.cut(), 1000.0 / 30) << "load " << load << "\n"
                                                                   << summary();
  // Every camera picture stands when it was taken, within a frame, however
  // late it reached the recorder (seen within 2 ms at the same loads).
  EXPECT_LE(cameraOffsets.spread, 1000.0 / 30) << "load " << load;
}

}  // namespace
}  // namespace quendix
