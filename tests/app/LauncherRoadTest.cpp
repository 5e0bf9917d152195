// The road through the launcher and the windows around a recording: the
// built program against the local service on the test display (Xvfb and
// openbox), driven with xdotool and checked on the service's side.
#include <cmath>
#include <utility>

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

// A strip of the screen, packed RGB rows.
struct Strip {
  int x = 0, y = 0, width = 0, height = 0;
  std::string pixels;
};

// The runs of columns in a strip that hold anything besides its commonest
// colour (its background), as [first, last] pairs; columns within `gap` of
// each other join one run.
std::vector<std::pair<int, int>> inkedRuns(const Strip& strip, int gap) {
  std::map<std::string, int> counts;
  for (std::size_t at = 0; at + 3 <= strip.pixels.size(); at += 3)
    ++counts[strip.pixels.substr(at, 3)];
  std::string background;
  int most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) most = count, background = colour;
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < strip.width; ++x) {
    bool inked = false;
    for (int y = 0; y < strip.height && !inked; ++y) {
      const std::size_t at = (std::size_t(y) * strip.width + x) * 3;
      inked = at + 3 <= strip.pixels.size() && strip.pixels.compare(at, 3, background) != 0;
    }
    if (!inked) continue;
    if (!runs.empty() && x - runs.back().second <= gap)
      runs.back().second = x;
    else
      runs.emplace_back(x, x);
  }
  return runs;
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
  // The launcher's footer row (Settings, Help and the open-launcher key's
  // hint), inside its top divider and the panel's edges.
  Strip launcherFooter() const {
    Strip strip;
    const auto launcher = visibleWindow("Quendix launcher");
    if (!launcher) return strip;
    const auto frame = windowGeometry(*launcher);
    strip = {frame.x + 14, frame.y + frame.height - 36, frame.width - 28, 30, {}};
    strip.pixels = screenPixels(strip.x, strip.y, strip.width, strip.height);
    return strip;
  }
  // The program's keys with the open-launcher key bound to `keyCode` under
  // Alt+Shift (none: unbound).
  static nlohmann::json openLauncherKey(std::optional<int> keyCode) {
    constexpr int altShift = 0x80000 | 0x20000;
    const nlohmann::json bindings = nlohmann::json::array({{{"action", "openLauncher"},
                                                            {"keyCode", keyCode.value_or(0xFFFF)},
                                                            {"modifiers", keyCode ? altShift : 0},
                                                            {"isEnabled", keyCode.has_value()}}});
    const std::string encoded = run("printf '%s' '" + bindings.dump() + "' | base64 -w0");
    return {{"keyboardShortcuts", {{"$data", encoded}}}, {"keyboardShortcutsDefaultsVersion", 2}};
  }
  // The user has set up and seen the tour, with these keys stored.
  void startWithKeys(const nlohmann::json& keys) {
    nlohmann::json defaults = keys;
    defaults["recordingConsent.agreements"] = {{"user-1", 1}};
    defaults["tour.seenVersion"] = 1;
    writeDefaults(defaults);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
    // Drawn, and the stored key read into its footer.
    std::this_thread::sleep_for(1500ms);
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

TEST_F(LauncherRoad, TheStatusItemIsDrawnPressedWhileTheLauncherIsOpen) {
  startServiceSignedIn();
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  // The item's right margin, beside its icon: its background alone.
  const auto item = windowGeometry(*statusItem);
  const auto shade = [&] {
    const auto pixels = screenPixels(item.x + item.width - 3, item.y + 6, 1, item.height - 12);
    double sum = 0;
    for (const char byte : pixels) sum += static_cast<unsigned char>(byte);
    return pixels.empty() ? -1.0 : sum / static_cast<double>(pixels.size());
  };
  // The item's plain look is learnt with the launcher closed: at launch a
  // loaded machine may draw the item a while after the launcher shows.
  const auto settled = [&] {
    double before = shade();
    double now = before;
    test::waitUntil(
        [&] {
          std::this_thread::sleep_for(300ms);
          now = shade();
          return std::abs(std::exchange(before, now) - now) < 2;
        },
        5s);
    return now;
  };
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s)) << summary();
  const double plain = settled();

  key("alt+shift+r");
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 5s)) << summary();
  double open = plain;
  EXPECT_TRUE(test::waitUntil([&] { return std::abs((open = shade()) - plain) > 20; }, 5s))
      << "the item looks the same with the launcher open (" << open << ") and closed (" << plain
      << ")";

  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s)) << summary();
  EXPECT_TRUE(test::waitUntil([&] { return std::abs(shade() - plain) < 4; }, 5s))
      << "closed again, the item is drawn " << shade() << ", not " << plain;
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

TEST_F(LauncherRoad, SigningOutClosesTheOpenNotesPanel) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn());
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  key("alt+shift+n");
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Notes").has_value(); }, 5s)) << summary();

  // The status menu's Settings…, its Account pane (Ctrl+4), and the pane's
  // last button, Sign out.
  run("xdotool mousemove --window " + *statusItem + " 10 10 click 3");
  std::this_thread::sleep_for(1s);
  key("Up Up Up Return");
  std::optional<std::string> settings;
  ASSERT_TRUE(
      test::waitUntil([&] { return (settings = visibleWindow("Settings")).has_value(); }, 5s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  run("xdotool windowactivate --sync " + *settings + " key ctrl+4");
  std::this_thread::sleep_for(1s);
  run("xdotool windowactivate --sync " + *settings + " key shift+Tab space");
  if (!test::waitUntil([&] { return logHas("signed out"); }, 5s)) {
    screenshot("sign-out");
    FAIL() << "no sign-out\n" << summary();
  }
  EXPECT_TRUE(test::waitUntil([&] { return !visibleWindow("Notes"); }, 5s))
      << "the notes stayed open after the sign-out\n"
      << summary();
  EXPECT_TRUE(program->running());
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

TEST_F(LauncherRoad, ASecondLaunchBringsTheOpenSettingsForwardFromUnderAnotherWindow) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn());
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  // The status menu's Settings…
  run("xdotool mousemove --window " + *statusItem + " 10 10 click 3");
  std::this_thread::sleep_for(1s);
  key("Up Up Up Return");
  std::optional<std::string> settings;
  ASSERT_TRUE(
      test::waitUntil([&] { return (settings = visibleWindow("Settings")).has_value(); }, 5s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  // … covered by another program's window that has the keyboard.
  const auto frame = windowGeometry(*settings);
  OtherWindow cover("Covering window");
  ASSERT_TRUE(cover.id());
  run("xdotool windowsize --sync " + *cover.id() + " " + std::to_string(frame.width + 40) + " " +
      std::to_string(frame.height + 40) + " windowmove --sync " + *cover.id() + " " +
      std::to_string(frame.x - 20) + " " + std::to_string(frame.y - 40) +
      " windowactivate --sync " + *cover.id());
  ASSERT_TRUE(test::waitUntil([&] { return run("xdotool getactivewindow") == *cover.id(); }, 5s));
  // Which of the two lies higher, as the window manager stacks them.
  const auto settingsOnTop = [&] {
    const auto stacking = run("xprop -root _NET_CLIENT_LIST_STACKING");
    const auto hex = [](const std::string& id) {
      char text[32];
      std::snprintf(text, sizeof text, "0x%lx", std::stoul(id));
      return std::string(text);
    };
    const auto at = [&](const std::string& id) { return stacking.find(hex(id)); };
    return at(*settings) != std::string::npos && at(*cover.id()) != std::string::npos &&
           at(*settings) > at(*cover.id());
  };
  ASSERT_FALSE(settingsOnTop());

  {
    Child second({QUENDIX_RECORDER}, env, scratch / "second.log");
    ASSERT_TRUE(second.waitForExit(10s));
    EXPECT_EQ(second.exitCode(), 0);
  }
  EXPECT_TRUE(test::waitUntil([&] { return settingsOnTop(); }, 5s))
      << "the second launch left Settings under the other window";
  EXPECT_TRUE(test::waitUntil([&] { return run("xdotool getactivewindow") == *settings; }, 5s))
      << "active: " << run("xdotool getactivewindow getwindowname");
}

TEST_F(LauncherRoad, WithoutTheRecordingAgreementTheLauncherShowsTheSetupStepsAndStartsNothing) {
  // Signed in and past the tour, the agreement never accepted.
  std::optional<std::string> setup;
  ASSERT_NO_FATAL_FAILURE(openSetupSignedInPastTheTour(setup));
  run("xdotool windowactivate --sync " + *setup + " key ctrl+w");
  ASSERT_TRUE(test::waitUntil([&] { return !visibleWindow("Set up Quendix"); }, 15s));

  // The status item opens the launcher; neither Return nor the open-recorder
  // key starts anything from it.
  click(*statusItem);
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 15s))
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  std::this_thread::sleep_for(1s);
  launcherKeys("key Return");
  key("alt+shift+r");
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/start"), 0u);
  EXPECT_FALSE(logHas("→ countdown")) << summary();
  EXPECT_FALSE(logHas("→ recording")) << summary();
  ASSERT_TRUE(launcherShown()) << "shown: " << visibleWindowNames();

  // The launcher holds the steps, the one still open, the agreement, with
  // the only blue button at a row's end, which takes the user to setup.
  const auto launcher = visibleWindow("Quendix launcher");
  ASSERT_TRUE(launcher);
  const auto frame = windowGeometry(*launcher);
  const auto review = widestBlueRun(frame.x + frame.width * 2 / 3, frame.y + frame.height / 4,
                                    frame.width / 3, frame.height * 3 / 4);
  if (!review) screenshot("setup-steps");
  ASSERT_TRUE(review) << "no step's button on the launcher";
  run("xdotool mousemove " + std::to_string(review->centreX()) + " " + std::to_string(review->y) +
      " click 1");
  if (!test::waitUntil([&] { return visibleWindow("Set up Quendix").has_value(); }, 15s))
    screenshot("setup-steps");
  EXPECT_TRUE(visibleWindow("Set up Quendix").has_value())
      << "the step's button opened no setup\n"
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  EXPECT_EQ(countRequests("POST", ".*/recording/v2/start"), 0u);
}

TEST_F(LauncherRoad, TheLaunchersFooterNamesTheBoundOpenLauncherKey) {
  ASSERT_NO_FATAL_FAILURE(startService());
  ASSERT_NO_FATAL_FAILURE(storeSession());
  // The footer's right half, where the hint sits, as each stored key shows it.
  const auto hintHalf = [&](const Strip& footer) {
    Strip half = footer;
    half.width = footer.width / 2;
    half.x = footer.x + footer.width - half.width;
    half.pixels = screenPixels(half.x, half.y, half.width, half.height);
    return half;
  };

  // No key bound: the footer names none.
  ASSERT_NO_FATAL_FAILURE(startWithKeys(openLauncherKey(std::nullopt)));
  const auto unbound = launcherFooter();
  ASSERT_FALSE(unbound.pixels.empty());
  EXPECT_TRUE(inkedRuns(hintHalf(unbound), 12).empty())
      << "the footer shows a key when none is bound";
  program->stop();

  // Alt+Shift+R, the usual one.
  ASSERT_NO_FATAL_FAILURE(startWithKeys(openLauncherKey(15)));
  const auto usual = hintHalf(launcherFooter());
  EXPECT_FALSE(inkedRuns(usual, 12).empty()) << "the footer names no key";
  program->stop();

  // Alt+Shift+K: the footer names another key, and that key is the one
  // that opens the launcher.
  ASSERT_NO_FATAL_FAILURE(startWithKeys(openLauncherKey(40)));
  const auto other = hintHalf(launcherFooter());
  ASSERT_FALSE(inkedRuns(other, 12).empty()) << "the footer names no key";
  ASSERT_EQ(other.pixels.size(), usual.pixels.size());
  std::size_t differing = 0;
  for (std::size_t at = 0; at + 3 <= other.pixels.size(); at += 3)
    if (other.pixels.compare(at, 3, usual.pixels, at, 3) != 0) ++differing;
  if (differing < 10) screenshot("footer-key");
  EXPECT_GE(differing, 10u) << "the footer reads the same for Alt+Shift+K as for Alt+Shift+R";
  launcherKeys("key Escape");
  ASSERT_TRUE(test::waitUntil([&] { return !launcherShown(); }, 5s));
  key("alt+shift+k");
  EXPECT_TRUE(test::waitUntil([&] { return launcherShown(); }, 5s))
      << "Alt+Shift+K did not open the launcher\n"
      << summary();
}

TEST_F(LauncherRoad, TheLaunchersHelpPlaysTheTour) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn());
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return launcherShown(); }, 10s)) << summary();
  std::this_thread::sleep_for(1s);
  // The footer's second button, after Settings.
  const auto footer = launcherFooter();
  const auto buttons = inkedRuns(footer, 12);
  if (buttons.size() < 2) screenshot("footer");
  ASSERT_GE(buttons.size(), 2u) << "no Help button in the footer";
  run("xdotool mousemove " + std::to_string(footer.x + (buttons[1].first + buttons[1].second) / 2) +
      " " + std::to_string(footer.y + footer.height / 2) + " click 1");
  EXPECT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix tour").has_value(); }, 10s))
      << "Help showed no tour\n"
      << "shown: " << visibleWindowNames() << "\n"
      << summary();
  EXPECT_FALSE(visibleWindow("Settings")) << "the click reached Settings";
}

}  // namespace
}  // namespace quendix::road
