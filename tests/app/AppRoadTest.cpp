// The road: the built program against the local service, each started the
// way scripts/run.sh starts them, driven as a user would drive it on the
// test display (xdotool) and checked on the service's side.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "RoadSupport.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

using road::Child;
using road::countRequests;
using road::run;
using road::stopButtonLeft;
using road::visibleWindow;
using road::visibleWindowNames;

class AppRoad : public road::RoadTest {};

TEST_F(AppRoad, SignedInFromTrayToLauncherToARecordingCompletedOnTheService) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn({{"recordingStartBeepEnabled", true}}));

  // Up and signed in: the status item is on screen and the log says so.
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
      << "the first window after launch is the launcher\n" << summary();
  // Signed in from the keyring: the launch refreshes the user's team, which
  // it does only for a signed-in user, with the stored session.
  ASSERT_TRUE(test::waitUntil(
      [&] { return log().find("Successfully retrieved user team") != std::string::npos; }, 10s))
      << summary();

  // A click on the status item closes the launcher, another opens it.
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 5s))
      << summary();
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));

  // The status menu's Help plays the tour, whose clip sits beside the
  // program (no window opens without it); Ctrl+, opens the settings over
  // it and Ctrl+W closes each. The menu at rest ends with Settings, Help
  // and Quit, and takes the keyboard once mapped.
  run("xdotool mousemove --window " + *statusItem + " 10 10 click 3");
  std::this_thread::sleep_for(1s);
  key("Up Up Return");
  std::optional<std::string> tour;
  ASSERT_TRUE(test::waitUntil([&] { return (tour = visibleWindow("Quendix tour")).has_value(); },
                              10s))
      << "shown: " << visibleWindowNames() << "\n" << summary();
  run("xdotool windowactivate --sync " + *tour + " key ctrl+comma");
  std::optional<std::string> settings;
  ASSERT_TRUE(test::waitUntil([&] { return (settings = visibleWindow("Settings")).has_value(); },
                              5s))
      << "shown: " << visibleWindowNames() << "\n" << summary();
  run("xdotool windowactivate --sync " + *settings + " key ctrl+w");
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Settings"); }, 5s));
  run("xdotool windowactivate --sync " + *tour + " key ctrl+w");
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix tour"); }, 5s));

  // A link handed to a second process reaches the first, which opens the
  // launcher; the second one ends at once.
  {
    Child second({QUENDIX_RECORDER, "quendix://new-recording"}, env, scratch / "second.log");
    ASSERT_TRUE(second.waitForExit(10s));
    EXPECT_EQ(second.exitCode(), 0);
  }
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 5s))
      << summary();
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));

  // The same through the desktop: the entry run.sh installs makes the
  // program the handler of quendix:// links.
  std::string withEnv = "env";
  for (const auto& e : env) withEnv += " '" + e + "'";
  std::filesystem::create_directories(scratch / "data" / "applications");
  std::filesystem::copy_file(QUENDIX_DESKTOP_ENTRY,
                             scratch / "data" / "applications" / "com.quendix.recorder.desktop");
  run(withEnv + " xdg-mime default com.quendix.recorder.desktop x-scheme-handler/quendix");
  ASSERT_EQ(run(withEnv + " xdg-mime query default x-scheme-handler/quendix"),
            "com.quendix.recorder.desktop");
  run(withEnv + " timeout 20 xdg-open 'quendix://new-recording'");
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
      << summary();
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Quendix launcher"); }, 5s));

  // The open-recorder key opens the launcher, and again starts a display
  // recording.
  key("alt+shift+r");
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 5s))
      << summary();
  key("alt+shift+r");
  ASSERT_TRUE(test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") == 1; },
                              20s))
      << summary();
  ASSERT_TRUE(test::waitUntil([&] { return log().find("[SESSION]") != std::string::npos &&
                                           log().find("→ recording") != std::string::npos; },
                              20s))
      << summary();
  const auto recordingSince = std::chrono::steady_clock::now();
  // A build tree is no install folder: the updater is unavailable, and
  // recording goes ahead all the same.
  EXPECT_NE(log().find("did not start"), std::string::npos) << summary();
  // The start sound is on in this profile: its file, made by the build
  // beside the program, loaded and played.
  EXPECT_EQ(log().find("[STARTUP_SOUND]"), std::string::npos) << summary();

  // The recording bar comes up on the recorded screen (the only one) and
  // leaves the keyboard where it was.
  const std::string activeBefore = run("xdotool getactivewindow");
  std::optional<std::string> bar;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (bar = visibleWindow("Quendix recording bar")).has_value(); }, 10s))
      << "shown: " << visibleWindowNames() << "\n" << summary();
  const auto barGeometry = road::windowGeometry(*bar);
  int screenWidth = 0, screenHeight = 0;
  std::istringstream(run("xdotool getdisplaygeometry")) >> screenWidth >> screenHeight;
  ASSERT_GT(barGeometry.width, 0);
  EXPECT_GE(barGeometry.x, 0);
  EXPECT_GE(barGeometry.y, 0);
  EXPECT_LE(barGeometry.x + barGeometry.width, screenWidth);
  EXPECT_LE(barGeometry.y + barGeometry.height, screenHeight);
  EXPECT_EQ(run("xdotool getactivewindow"), activeBefore) << "the bar took the focus";

  // Ctrl+Q while recording asks first, and the safe answer keeps recording.
  std::this_thread::sleep_for(1s);
  run("xdotool windowfocus --sync " + *statusItem + " key ctrl+q");
  std::optional<std::string> question;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (question = visibleWindow("You’re still recording.")).has_value(); }, 5s))
      << summary();
  run("xdotool windowactivate --sync " + *question + " key Return");
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("You’re still recording."); }, 5s));
  EXPECT_TRUE(program->running());

  // Pause on the bar, and 2 s later Resume, in the same place: the button
  // left of Restart, left of the blue Stop.
  const auto pauseButton = [&]() -> std::optional<std::pair<int, int>> {
    const auto stop = stopButtonLeft(barGeometry);
    if (!stop) return std::nullopt;
    return std::pair{*stop - 59, barGeometry.y + barGeometry.height / 2};
  };
  auto at = pauseButton();
  if (!at) screenshot("nostop");
  ASSERT_TRUE(at) << "no Stop button on the bar";
  const std::string activeBeforeClicks = run("xdotool getactivewindow");
  run("xdotool mousemove " + std::to_string(at->first) + " " + std::to_string(at->second) +
      " click 1");
  const auto pausedAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::waitUntil(
      [&] { return log().find("recording → paused") != std::string::npos; }, 5s))
      << summary();
  std::this_thread::sleep_for(2s);
  at = pauseButton();
  ASSERT_TRUE(at) << "no Stop button on the bar";
  run("xdotool mousemove " + std::to_string(at->first) + " " + std::to_string(at->second) +
      " click 1");
  const auto resumedAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::waitUntil(
      [&] { return log().find("paused → recording") != std::string::npos; }, 5s))
      << summary();
  run("xdotool mousemove 10 500");
  EXPECT_EQ(run("xdotool getactivewindow"), activeBeforeClicks)
      << "a click on the bar took the focus";

  // The status menu's "Stop and upload" completes the recording on the
  // service: a click on the item opens the menu while recording, and the
  // keyboard passes its header and Pause.
  std::this_thread::sleep_for(4s);
  click(*statusItem);
  // The menu has no name to wait on; it takes the keyboard once mapped.
  std::this_thread::sleep_for(1s);
  key("Down Down Return");
  const auto stoppedAt = std::chrono::steady_clock::now();
  if (!test::waitUntil([] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; },
                       60s)) {
    screenshot("completion");
    FAIL() << "no completion reached the service\n" << summary();
  }

  // The stored main video is a playable recording of a few seconds.
  double longest = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "service")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".bin") continue;
    const auto duration = run("ffprobe -v error -select_streams v:0 -show_entries "
                              "format=duration -of csv=p=0 '" + entry.path().string() + "'");
    char* end = nullptr;
    const double seconds = std::strtod(duration.c_str(), &end);
    if (!duration.empty() && end != duration.c_str()) longest = std::max(longest, seconds);
  }
  EXPECT_GT(longest, 4.0) << "no stored video of the recording";
  // The pause is left out of the video: it is about the pause shorter than
  // the time between start and stop.
  const auto seconds = [](auto duration) { return std::chrono::duration<double>(duration).count(); };
  const double wall = seconds(stoppedAt - recordingSince);
  const double paused = seconds(resumedAt - pausedAt);
  EXPECT_NEAR(wall - longest, paused, 1.0)
      << "video " << longest << " s, start to stop " << wall << " s, paused " << paused << " s";

  // Nothing is left to upload: a SIGTERM quits at once.
  ::kill(program->pid(), SIGTERM);
  ASSERT_TRUE(program->waitForExit(15s)) << summary();
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_NE(log().find("Application will terminate"), std::string::npos);
}

// A settings file that is no file (a FIFO, a folder, a link to a device)
// neither hangs the start nor is read without end: the program comes up,
// and what was there is set aside, where the user can still find it.
TEST_F(AppRoad, ASettingsPathThatIsNoFileIsSetAsideAndTheProgramStillComesUp) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
  };
  const Case cases[] = {
      {"FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const auto& p) { std::filesystem::create_directory(p); }},
      {"link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
  };
  const auto folder = scratch / "config" / "com.quendix.recorder";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_NO_FATAL_FAILURE(c.plant(folder / "defaults.json"));
    struct stat planted {};
    ASSERT_EQ(::lstat((folder / "defaults.json").c_str(), &planted), 0);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    struct stat aside {};
    EXPECT_EQ(::lstat((folder / "defaults.json.corrupt").c_str(), &aside), 0);
    EXPECT_EQ(aside.st_ino, planted.st_ino);
    std::ifstream console(scratch / "program.log");
    const std::string out{std::istreambuf_iterator<char>(console), {}};
    EXPECT_NE(
        out.find("Settings file " + (folder / "defaults.json").string() + " could not be read"),
        std::string::npos)
        << out.substr(0, 2000);
    program->stop();
    program.reset();
    statusItem.reset();
  }
}

}  // namespace
}  // namespace quendix
