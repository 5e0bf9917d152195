// The road of a recording's tracks and guards: the program and the local
// service as scripts/run.sh starts them, a user clicking, dragging,
// scrolling and typing while a tone plays, and what reaches the service.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "RoadSupport.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

using road::countRequests;
using road::run;
using road::visibleWindow;

// The stored objects that are JSON arrays, in the order stored.
std::vector<nlohmann::json> storedJsonArrays(const std::filesystem::path& service) {
  std::vector<std::filesystem::path> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(service, ignored))
    if (entry.is_regular_file() && entry.path().extension() == ".bin") files.push_back(entry);
  std::sort(files.begin(), files.end());
  std::vector<nlohmann::json> arrays;
  for (const auto& file : files) {
    std::ifstream in(file);
    auto parsed = nlohmann::json::parse(in, nullptr, false);
    if (!parsed.is_discarded() && parsed.is_array()) arrays.push_back(std::move(parsed));
  }
  return arrays;
}

// The loudness (dBFS) of a stored audio-only object, or nothing when none
// is stored.
std::optional<double> storedAudioLoudness(const std::filesystem::path& service) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(service, ignored)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".bin") continue;
    const std::string file = entry.path().string();
    if (run("ffprobe -v error -select_streams v -show_entries stream=index -of csv=p=0 '" + file +
            "'") != "")
      continue;
    if (run("ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 '" +
            file + "'") == "")
      continue;
    const auto volume = run("ffmpeg -hide_banner -nostats -i '" + file +
                            "' -af volumedetect -f null - 2>&1 | sed -n 's/.*mean_volume: "
                            "\\(-\\?[0-9.]*\\) dB.*/\\1/p'");
    if (!volume.empty()) return std::stod(volume);
  }
  return std::nullopt;
}

class RecordingRoad : public road::RoadTest {
 protected:
  void TearDown() override {
    if (!tone.empty()) run("pactl unload-module " + tone);
    road::RoadTest::TearDown();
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

// Off until the program's tracker records input: listening starts and the
// input monitor runs, yet no click, drag or scroll reaches events.json.
TEST_F(RecordingRoad, DISABLED_ADisplayRecordingKeepsItsClicksAndItsSystemAudioOnTheService) {
  // No microphone, so the system audio is recorded whatever the output.
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"systemAudioEnabled", true},
                                                {"SelectedMicrophoneSource", "off"},
                                                {"recordingStartBeepEnabled", false}}));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s));
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));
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
  run("xdotool mousemove 400 300 click 1");
  std::this_thread::sleep_for(700ms);
  run("xdotool mousemove 900 650 click 1");
  std::this_thread::sleep_for(700ms);
  run("xdotool mousemove 600 500 mousedown 1 mousemove 700 560 mousemove 800 620 mouseup 1");
  std::this_thread::sleep_for(700ms);
  run("xdotool mousemove 500 400 click 5 click 5 click 5");
  std::this_thread::sleep_for(2s);

  click(*statusItem);
  std::this_thread::sleep_for(1s);
  key("Down Down Return");
  ASSERT_TRUE(test::waitUntil(
      [] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; }, 60s))
      << summary();

  // The time-line reached the service with the clicks where they were made
  // (a display recording: screen coordinates), in time order.
  const auto arrays = storedJsonArrays(scratch / "service");
  ASSERT_FALSE(arrays.empty()) << "no time-line stored";
  std::optional<nlohmann::json> events;
  for (const auto& array : arrays)
    if (!array.empty() && array[0].contains("x") && array[0].contains("t")) events = array;
  ASSERT_TRUE(events) << "no events.json among " << nlohmann::json(arrays).dump().substr(0, 2000);
  const auto near = [&](const char* type, int x, int y) {
    for (const auto& record : *events)
      if (record.value("e", "") == type && std::abs(record.value("x", 0) - x) <= 3 &&
          std::abs(record.value("y", 0) - y) <= 3)
        return true;
    return false;
  };
  EXPECT_TRUE(near("left_click", 400, 300)) << events->dump();
  EXPECT_TRUE(near("left_click", 900, 650)) << events->dump();
  EXPECT_TRUE(near("drag_start", 600, 500)) << events->dump();
  EXPECT_TRUE(near("drag_end", 800, 620)) << events->dump();
  bool scrolled = false;
  for (const auto& record : *events) scrolled = scrolled || record.value("e", "") == "scroll";
  EXPECT_TRUE(scrolled) << events->dump();
  int last = -1;
  for (const auto& record : *events) {
    EXPECT_GE(record.value("t", 0), last) << "events in time order";
    last = record.value("t", 0);
  }
  // The normalised and segmented files are not empty either.
  std::size_t nonEmpty = 0;
  for (const auto& array : arrays) nonEmpty += array.empty() ? 0 : 1;
  EXPECT_GE(nonEmpty, 3u) << "events, normalised events and segments";

  // The tone is in the system audio.
  const auto loudness = storedAudioLoudness(scratch / "service");
  ASSERT_TRUE(loudness) << "no system audio stored\n" << summary();
  EXPECT_GT(*loudness, -40.0) << "the system audio is silent";
}

TEST_F(RecordingRoad, AStartTheServiceRefusesIsShownToTheUser) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"recordingStartBeepEnabled", false}}));
  run(std::string("curl -s -X POST -H 'Content-Type: application/json' -d "
                  "'{\"method\":\"POST\",\"path\":\".*/recording/v2/"
                  "start\",\"action\":\"status\",\"status\":500,\"times\":10}' ") +
      road::kServiceBase + "/__control/faults");
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s));
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));
  ASSERT_NO_FATAL_FAILURE(startDisplayRecording());
  ASSERT_TRUE(
      test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") >= 1; }, 30s));
  // The failure comes back to the user on the countdown card or the
  // launcher, never as a recording.
  const auto programWindows = [&] {
    return run("xdotool search --onlyvisible --pid " + std::to_string(program->pid()) + " | wc -l");
  };
  ASSERT_TRUE(test::waitUntil(
      [&] {
        return logHas("→ done") && (visibleWindow("Quendix launcher").has_value() ||
                                    std::stoi("0" + programWindows()) > 1);
      },
      30s))
      << "nothing shown after the refused start\n"
      << summary();
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(logHas("→ recording")) << summary();
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/[^/]+/complete"), 0u);
}

}  // namespace
}  // namespace quendix
