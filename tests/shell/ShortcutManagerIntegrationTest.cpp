#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/hotkeys/XTestClient.h"
#include "platform/hotkeys/linux/XcbHotKeyCenter.h"
#include "platform/screen_capture/PrivateXDisplay.h"
#include "shell/ShortcutManager.h"

namespace quendix {
namespace {

using test::XTestClient;

// The shell's hot keys on a real X display, pressed through xdotool.
class ShortcutManagerOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display.isRunning() && other.connected()) << "needs Xvfb and openbox";
    defaults->set("isRecording", true);
    ShortcutManager::Actions actions;
    actions.isRecordingLifecycle = [] { return true; };
    actions.showLauncher = [this] { calls.emplace_back("showLauncher"); };
    actions.completeRecording = [this] { calls.emplace_back("complete"); };
    manager = std::make_unique<ShortcutManager>(*defaults, center, std::move(actions));
  }

  bool keyPerforms(const std::string& keys, const std::string& call) {
    calls.clear();
    return other.xdotool("key " + keys) &&
           loop.runUntil([&] { return !calls.empty(); }, std::chrono::seconds(3)) &&
           calls == std::vector<std::string>{call};
  }

  void setNumLock(bool on) {
    if (((other.modifierState() & XCB_MOD_MASK_2) != 0) != on) {
      ASSERT_TRUE(other.xdotool("key Num_Lock"));
    }
    ASSERT_TRUE(
        test::waitUntil([&] { return ((other.modifierState() & XCB_MOD_MASK_2) != 0) == on; }));
  }

  MainLoop loop;
  test::PrivateXDisplay display;
  XTestClient other{display.name()};
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  XcbHotKeyCenter center{display.name()};
  std::unique_ptr<ShortcutManager> manager;
  std::vector<std::string> calls;
};

TEST_F(ShortcutManagerOnX11, OpenRecorderWorksWithNumLockOnAndOff) {
  setNumLock(false);
  EXPECT_TRUE(keyPerforms("alt+shift+r", "showLauncher"));
  setNumLock(true);
  EXPECT_TRUE(keyPerforms("alt+shift+r", "showLauncher"));
  setNumLock(false);
}

TEST_F(ShortcutManagerOnX11, StopReachesTheFocusedWindowOutsideARecording) {
  ASSERT_TRUE(other.showFocusedWindow());
  ASSERT_TRUE(other.xdotool("key alt+shift+s"));
  EXPECT_TRUE(other.windowReceivesPress('s'));

  manager->setRecordingShortcutsActive(true);
  EXPECT_TRUE(keyPerforms("alt+shift+s", "complete"));

  manager->setRecordingShortcutsActive(false);
  ASSERT_TRUE(other.xdotool("key alt+shift+s"));
  EXPECT_TRUE(other.windowReceivesPress('s'));
}

TEST_F(ShortcutManagerOnX11, ACombinationAnotherProgramGrabbedIsSystemOrOtherApp) {
  ASSERT_TRUE(other.grabKey('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
  const ShortcutBinding candidate{ShortcutAction::restartRecording, 40,
                                  shortcut_modifier::control | shortcut_modifier::option, true};
  EXPECT_EQ(manager->conflict(candidate),
            (ShortcutConflict{ShortcutConflict::Kind::systemOrOtherApp,
                              ShortcutAction::restartRecording}));
  other.ungrabKey('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
  EXPECT_EQ(manager->conflict(candidate), std::nullopt);
}

}  // namespace
}  // namespace quendix
