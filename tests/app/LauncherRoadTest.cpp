// The road through the launcher and the windows around a recording: the
// built program against the local service on the test display (Xvfb and
// openbox), driven with xdotool and checked on the service's side.
#include "RoadSupport.h"

namespace quendix::road {
namespace {

// Another program's window, titled `title`, closed at the end.
class OtherWindow {
 public:
  explicit OtherWindow(const std::string& title) {
    pid_ = run("xmessage -title '" + title + "' 'A window to record' >/dev/null 2>&1 & echo $!");
    test::waitUntil([&] { return (id_ = visibleWindow(title)).has_value(); }, 10s);
  }
  ~OtherWindow() { close(); }
  void close() {
    if (!pid_.empty()) run("kill " + pid_);
    pid_.clear();
  }
  const std::optional<std::string>& id() const { return id_; }

 private:
  std::string pid_;
  std::optional<std::string> id_;
};

// Where a window's client area starts on the screen, and the window
// manager's frame around it: the recorded window is the frame.
struct ClientPlacement {
  int x = 0, y = 0;
  int left = 0, top = 0;
};
ClientPlacement clientPlacement(const std::string& window) {
  ClientPlacement placement;
  placement.x = std::atoi(
      run("xwininfo -id " + window + " | sed -n 's/.*Absolute upper-left X: *//p'").c_str());
  placement.y = std::atoi(
      run("xwininfo -id " + window + " | sed -n 's/.*Absolute upper-left Y: *//p'").c_str());
  std::sscanf(run("xprop -id " + window + " _NET_FRAME_EXTENTS | sed 's/.*= //'").c_str(),
              "%d, %*d, %d", &placement.left, &placement.top);
  return placement;
}

// Every record of the time-line lies within a recorded frame of this size.
::testing::AssertionResult allWithin(const nlohmann::json& events, int width, int height) {
  if (!events.is_array() || events.empty())
    return ::testing::AssertionFailure() << "no time-line: " << events.dump();
  for (const auto& record : events) {
    const int x = record.value("x", -1), y = record.value("y", -1);
    if (x < -1 || y < -1 || x > width + 1 || y > height + 1)
      return ::testing::AssertionFailure()
             << record.dump() << " lies outside " << width << "x" << height << "\n"
             << events.dump();
  }
  return ::testing::AssertionSuccess();
}

class LauncherRoad : public RoadTest {
 protected:
  bool launcherShown() const { return visibleWindow("Quendix launcher").has_value(); }
  // The launcher's window, given the keyboard.
  std::optional<std::string> focusLauncher() const {
    auto launcher = visibleWindow("Quendix launcher");
    if (launcher) run("xdotool windowactivate --sync " + *launcher);
    return launcher;
  }
  // Keys typed into the launcher, with a moment for each step to land.
  void launcherKeys(const std::string& xdotool) const {
    focusLauncher();
    run("xdotool " + xdotool);
    std::this_thread::sleep_for(700ms);
  }
};

TEST_F(LauncherRoad, TrayClickPickerWindowRecordingAndAClickElsewhere) {
  startServiceSignedIn();
  OtherWindow other("Quarterly report");
  ASSERT_TRUE(other.id()) << "no xmessage window";
  startProgram();
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s))
      << "the first window after launch is the launcher\n"
      << summary();
  ASSERT_TRUE(test::waitUntil([&] { return logHas("Successfully retrieved user team"); }, 10s))
      << summary();

  // The tray's fallback window toggles the launcher.
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s)) << summary();
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 5s)) << summary();

  // A press in another program's window closes the open launcher.
  std::this_thread::sleep_for(500ms);
  click(*other.id());
  ASSERT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s))
      << "a click on another window left the launcher open\n"
      << summary();

  // Window mode, the picker found by the window's title, and Start.
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 5s)) << summary();
  std::this_thread::sleep_for(500ms);
  launcherKeys("key ctrl+2");
  launcherKeys("key Return");
  launcherKeys("key ctrl+f");
  launcherKeys("type 'Quarterly'");
  launcherKeys("key Down");
  launcherKeys("key Return");
  launcherKeys("key Return");
  if (!test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") == 1; }, 20s)) {
    screenshot("window-start");
    FAIL() << "no window recording started\n" << summary();
  }
  EXPECT_TRUE(logHas("type=application")) << summary();
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 20s)) << summary();

  // Clicks in the recorded window, the first bringing it to the front.
  std::this_thread::sleep_for(1s);
  const auto placement = clientPlacement(*other.id());
  const auto clickInClient = [&](int x, int y) {
    run("xdotool mousemove " + std::to_string(placement.x + x) + " " +
        std::to_string(placement.y + y) + " click 1");
    std::this_thread::sleep_for(500ms);
  };
  clickInClient(100, 8);
  clickInClient(20, 10);
  clickInClient(150, 12);

  // The complete-recording key stops it, and the service stores it.
  std::this_thread::sleep_for(2s);
  key("alt+shift+s");
  if (!test::waitUntil([] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; },
                       60s)) {
    screenshot("window-completion");
    FAIL() << "no completion reached the service\n" << summary();
  }
  const auto videos = storedVideos();
  ASSERT_FALSE(videos.empty()) << "no stored video of the recording";
  const auto frame = windowGeometry(*other.id());
  // The window's own size, or its frame's with the decorations, made even.
  bool windowSized = false;
  for (const auto& video : videos)
    windowSized = windowSized || (video.width <= frame.width + 16 &&
                                  video.width >= frame.width - 2 && video.height > 0);
  EXPECT_TRUE(windowSized) << "the stored video is not the window's size (" << frame.width << "x"
                           << frame.height << ", first " << videos.front().width << "x"
                           << videos.front().height << ")";

  // The clicks on the time-line, where they were made in the window's frame.
  const auto events = storedJson("events.json");
  EXPECT_TRUE(eventNear(events, "left_click", 20 + placement.left, 10 + placement.top))
      << events.dump();
  EXPECT_TRUE(eventNear(events, "left_click", 150 + placement.left, 12 + placement.top))
      << events.dump();
}

TEST_F(LauncherRoad, AnAreaDraggedOnTheOverlaysIsCountedDownAndRecordedAtItsSize) {
  startServiceSignedIn();
  // Outside the area to be dragged: a window whose clicks must reach it
  // through the scrim.
  OtherWindow below("Below the scrim");
  ASSERT_TRUE(below.id()) << "no xmessage window";
  run("xdotool windowmove --sync " + *below.id() + " 1200 700");
  startProgram();
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  ASSERT_TRUE(test::waitUntil([&] { return logHas("Successfully retrieved user team"); }, 10s))
      << summary();

  // Area mode: Start opens the overlays, which take the keyboard themselves
  // (the window manager does not manage them).
  std::this_thread::sleep_for(500ms);
  launcherKeys("key ctrl+3");
  launcherKeys("key Return");
  ASSERT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s)) << summary();
  ASSERT_TRUE(test::waitUntil(
      [] { return windowGeometry(run("xdotool getwindowfocus")).width >= 1920; }, 5s))
      << "no full-screen overlay took the keyboard\n"
      << summary();

  run("xdotool mousemove 300 300 mousedown 1");
  std::this_thread::sleep_for(150ms);
  run("xdotool mousemove 500 450");
  std::this_thread::sleep_for(150ms);
  run("xdotool mousemove 700 600");
  std::this_thread::sleep_for(150ms);
  run("xdotool mouseup 1");
  key("Return");

  // The countdown card counts down, then the area records.
  ASSERT_TRUE(test::waitUntil([&] { return logHas("Announcement: Recording starts in 3"); }, 10s))
      << "no countdown card\n"
      << summary();
  ASSERT_TRUE(
      test::waitUntil([] { return countRequests("POST", ".*/recording/v2/start") == 1; }, 20s))
      << summary();
  EXPECT_TRUE(logHas("type=area")) << summary();
  ASSERT_TRUE(test::waitUntil([&] { return logHas("→ recording"); }, 20s)) << summary();

  // A click outside the area goes through the scrim to the window below.
  std::this_thread::sleep_for(1s);
  run("xdotool mousemove 1250 730 click 1");
  EXPECT_TRUE(test::waitUntil([&] { return run("xdotool getactivewindow") == *below.id(); }, 5s))
      << "the click outside the area did not reach the window below";

  // Clicks inside the area.
  std::this_thread::sleep_for(500ms);
  run("xdotool mousemove 450 400 click 1");
  std::this_thread::sleep_for(500ms);
  run("xdotool mousemove 600 550 click 1");

  std::this_thread::sleep_for(2s);
  key("alt+shift+s");
  if (!test::waitUntil([] { return countRequests("POST", ".*/recording/v2/[^/]+/complete") == 1; },
                       60s)) {
    screenshot("area-completion");
    FAIL() << "no completion reached the service\n" << summary();
  }
  const auto videos = storedVideos();
  ASSERT_FALSE(videos.empty()) << "no stored video of the recording";
  bool areaSized = false;
  for (const auto& video : videos)
    areaSized = areaSized || (video.width == 400 && video.height == 300);
  EXPECT_TRUE(areaSized) << "the stored video is not the 400 x 300 area (first "
                         << videos.front().width << "x" << videos.front().height << ")";

  // The time-line holds the clicks inside the area, from its top-left
  // corner, and nothing from outside it.
  const auto events = storedJson("events.json");
  EXPECT_TRUE(eventNear(events, "left_click", 150, 100)) << events.dump();
  EXPECT_TRUE(eventNear(events, "left_click", 300, 250)) << events.dump();
  EXPECT_TRUE(allWithin(events, 400, 300));
}

TEST_F(LauncherRoad, TheChosenWindowsLabelFollowsItAndGoesWithIt) {
  startServiceSignedIn();
  OtherWindow other("Moving report");
  ASSERT_TRUE(other.id()) << "no xmessage window";
  run("xdotool windowmove --sync " + *other.id() + " 200 200");
  startProgram();
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  std::this_thread::sleep_for(500ms);

  launcherKeys("key ctrl+2");
  launcherKeys("key Return");
  launcherKeys("key ctrl+f");
  launcherKeys("type 'Moving'");
  launcherKeys("key Down");
  launcherKeys("key Return");
  std::optional<std::string> label;
  ASSERT_TRUE(test::waitUntil(
      [&] { return (label = visibleWindow("window-target-label")).has_value(); }, 5s))
      << "the chosen window has no label\n"
      << summary();
  const auto before = windowGeometry(*label);

  run("xdotool windowmove --sync " + *other.id() + " 600 400");
  EXPECT_TRUE(test::waitUntil(
      [&] {
        const auto now = windowGeometry(*label);
        return now.x - before.x >= 380 && now.y - before.y >= 180;
      },
      5s))
      << "the label stayed at " << before.x << "," << before.y;

  other.close();
  EXPECT_TRUE(test::waitUntil([&] { return !visibleWindow("window-target-label"); }, 5s))
      << "the label outlived its window";
}

TEST_F(LauncherRoad, TheNotesKeyShowsTheNotesWhoseTextOutlivesTheProgram) {
  startServiceSignedIn();
  startProgram();
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  key("alt+shift+n");
  std::optional<std::string> notes;
  ASSERT_TRUE(test::waitUntil([&] { return (notes = visibleWindow("Notes")).has_value(); }, 5s))
      << "alt+shift+n showed no notes\n"
      << summary();
  // The text lies below the panel's header and hint.
  run("xdotool mousemove --window " + *notes + " 100 150 click 1");
  std::this_thread::sleep_for(300ms);
  run("xdotool type 'Opening remarks'");
  const auto stored = [&] {
    std::ifstream in(scratch / "config" / "com.quendix.recorder" / "defaults.json");
    const auto json = nlohmann::json::parse(in, nullptr, false);
    return json.is_object() ? json.value("notesBody", std::string()) : std::string();
  };
  ASSERT_TRUE(test::waitUntil([&] { return stored() == "Opening remarks"; }, 5s)) << stored();

  // Again after a restart: the panel shows the stored text, and typing at
  // its end adds to it.
  program->stop();
  ASSERT_EQ(program->exitCode(), 0);
  startProgram();
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  key("alt+shift+n");
  ASSERT_TRUE(test::waitUntil([&] { return (notes = visibleWindow("Notes")).has_value(); }, 5s))
      << summary();
  // The text lies below the panel's header and hint.
  run("xdotool mousemove --window " + *notes + " 100 150 click 1");
  std::this_thread::sleep_for(300ms);
  run("xdotool key ctrl+End type ' and thanks'");
  EXPECT_TRUE(test::waitUntil([&] { return stored() == "Opening remarks and thanks"; }, 5s))
      << stored();
}

TEST_F(LauncherRoad, TheStatusMenusNotesOpensAndClosesTheNotesPanel) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn());
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  // The menu at rest ends with Notes, Settings, Help and Quit, and takes the
  // keyboard once mapped.
  const auto chooseNotes = [&] {
    run("xdotool mousemove --window " + *statusItem + " 10 10 click 3");
    std::this_thread::sleep_for(1s);
    key("Up Up Up Up Return");
  };
  chooseNotes();
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Notes").has_value(); }, 5s))
      << "the menu's Notes showed no notes\n"
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  chooseNotes();
  EXPECT_TRUE(test::waitUntil([&] { return !visibleWindow("Notes"); }, 5s))
      << "the menu's Notes left the notes open\n"
      << summary();
}

TEST_F(LauncherRoad, ASecondLaunchWithNoLinkShowsTheLauncher) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn());
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s));

  // The desktop entry or a launcher icon starts the program again, with
  // nothing to hand over: the running one shows the launcher, the second
  // one ends at once.
  {
    Child second({QUENDIX_RECORDER}, env, scratch / "second.log");
    ASSERT_TRUE(second.waitForExit(10s));
    EXPECT_EQ(second.exitCode(), 0);
  }
  EXPECT_TRUE(test::waitUntil([&] { return launcherShown(); }, 5s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  EXPECT_TRUE(program->running());
}

}  // namespace
}  // namespace quendix::road
