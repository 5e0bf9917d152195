// The road of the status item on a desktop whose tray host comes late and
// goes: the built program against the local service on the test display
// (Xvfb and openbox), with trayer as the tray host, driven with xdotool.
// Skipped where trayer is not installed.
#include <set>
#include <tuple>

#include "RoadSupport.h"

namespace quendix::road {
namespace {

// The program's icon where the tray host embedded it: a mapped window of the
// program's inside the host's panel, and where it is on the screen.
struct TrayIcon {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

class TrayRoad : public RoadTest {
 protected:
  void SetUp() override {
    trayer_ = run("command -v trayer");
    if (trayer_.empty()) GTEST_SKIP() << "needs trayer";
    RoadTest::SetUp();
  }

  void startTrayHost() {
    trayHost_ = std::make_unique<Child>(
        std::vector<std::string>{trayer_, "--edge", "top", "--align", "right", "--widthtype",
                                 "request", "--height", "24"},
        std::vector<std::string>{}, scratch / "trayer.log");
    ASSERT_TRUE(trayHost_->started());
  }
  void stopTrayHost() {
    trayHost_->stop();
    trayHost_.reset();
  }

  // The icon in the visible panel of the tray host; none while the host
  // runs without it.
  static std::optional<TrayIcon> trayIcon() {
    const auto panel = visibleWindow("panel");
    if (!panel) return std::nullopt;
    std::istringstream tree(run("xwininfo -tree -id " + *panel));
    for (std::string line; std::getline(tree, line);) {
      if (line.find("\"quendix-recorder\": (") == std::string::npos) continue;
      TrayIcon icon;
      std::istringstream(line) >> icon.id;
      const auto size = line.find_last_of(')');
      if (std::sscanf(line.c_str() + size + 1, " %dx%d%*d%*d +%d+%d", &icon.width, &icon.height,
                      &icon.x, &icon.y) != 4)
        continue;
      if (run("xwininfo -id " + icon.id).find("IsViewable") == std::string::npos) continue;
      return icon;
    }
    return std::nullopt;
  }

  // The item is the tray's icon, drawn there (more than one colour), and
  // its own window is gone from the screen.
  bool inTray() {
    icon_ = trayIcon();
    if (!icon_ || visibleWindow("quendix-status-item")) return false;
    const std::string pixels = screenPixels(icon_->x, icon_->y, icon_->width, icon_->height);
    std::set<std::tuple<char, char, char>> colours;
    for (std::size_t at = 0; at + 2 < pixels.size(); at += 3)
      colours.emplace(pixels[at], pixels[at + 1], pixels[at + 2]);
    return colours.size() > 1;
  }
  // The item is its own window, and no icon of it is left in a tray.
  bool inWindow() {
    statusItem = visibleWindow("quendix-status-item");
    return statusItem.has_value() && !trayIcon();
  }

  // A click on the item toggles the launcher, as it does for a signed-in
  // user; twice, so that it both hides and shows it.
  ::testing::AssertionResult togglesTheLauncher(const std::string& item) {
    for (int i = 0; i < 2; ++i) {
      const bool shown = visibleWindow("Quendix launcher").has_value();
      run("xdotool mousemove --window " + item + " 10 10 click 1");
      if (!test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value() != shown; },
                           5s)) {
        screenshot("toggle");
        return ::testing::AssertionFailure()
               << "a click on the item left the launcher " << (shown ? "shown" : "hidden")
               << "; shown: " << visibleWindowNames() << "\n"
               << summary();
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::string trayer_;
  std::unique_ptr<Child> trayHost_;
  std::optional<TrayIcon> icon_;
};

TEST_F(TrayRoad, TheStatusItemFollowsATrayHostThatStartsLateAndGoesAndComesBack) {
  ASSERT_NO_FATAL_FAILURE(startServiceSignedIn());
  const auto launchedAt = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(test::waitUntil([&] { return visibleWindow("Quendix launcher").has_value(); }, 10s))
      << summary();
  ASSERT_TRUE(inWindow()) << "no tray host yet: the item is its own window";
  EXPECT_TRUE(togglesTheLauncher(*statusItem)) << "the window before the tray host";

  // The tray host starts a few seconds after the program, as a panel does
  // at login.
  std::this_thread::sleep_until(launchedAt + 3s);
  ASSERT_NO_FATAL_FAILURE(startTrayHost());
  ASSERT_TRUE(test::waitUntil([&] { return inTray(); }, 15s))
      << "the item did not move into the tray that started late; shown: " << visibleWindowNames()
      << "\n"
      << summary();
  EXPECT_TRUE(togglesTheLauncher(icon_->id)) << "in the tray";

  stopTrayHost();
  ASSERT_TRUE(test::waitUntil([&] { return inWindow(); }, 15s))
      << "the item did not come back as its window; shown: " << visibleWindowNames() << "\n"
      << summary();
  EXPECT_TRUE(togglesTheLauncher(*statusItem)) << "the window after the tray host went";

  ASSERT_NO_FATAL_FAILURE(startTrayHost());
  ASSERT_TRUE(test::waitUntil([&] { return inTray(); }, 15s))
      << "the item did not move into the tray again; shown: " << visibleWindowNames() << "\n"
      << summary();
  EXPECT_TRUE(togglesTheLauncher(icon_->id)) << "in the tray again";
  EXPECT_TRUE(program->running());
}

}  // namespace
}  // namespace quendix::road
