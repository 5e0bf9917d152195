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

  // The complete-recording key stops it, and the service stores it.
  std::this_thread::sleep_for(4s);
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
}

}  // namespace
}  // namespace quendix::road
