#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/hotkeys/fake/FakeHotKeyCenter.h"
#include "shell/ShortcutBindings.h"
#include "shell/ShortcutManager.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

namespace mod = shortcut_modifier;
using A = ShortcutAction;
using Kind = ShortcutConflict::Kind;

constexpr std::uint64_t kOptShift = mod::option | mod::shift;
constexpr std::uint32_t kAltShift = hot_key_modifier::option | hot_key_modifier::shift;

// The recording, launcher, bar and notes as the hot keys see them.
struct World {
  bool lifecycleRecording = false;
  bool completeLoading = false;
  bool cancelLoading = false;
  bool paused = false;
  bool launcherShown = false;
  bool barHasPanel = true;
  bool barHiddenByUser = false;
  std::vector<std::string> calls;

  ShortcutManager::Actions actions() {
    ShortcutManager::Actions a;
    const auto record = [this](const char* name) {
      return [this, name] { calls.emplace_back(name); };
    };
    a.isRecordingLifecycle = [this] { return lifecycleRecording; };
    a.isCompleteLoading = [this] { return completeLoading; };
    a.isCancelLoading = [this] { return cancelLoading; };
    a.isPaused = [this] { return paused; };
    a.isLauncherShown = [this] { return launcherShown; };
    a.showLauncher = record("showLauncher");
    a.startFromLauncher = record("startFromLauncher");
    a.completeRecording = record("complete");
    a.pauseRecording = record("pause");
    a.resumeRecording = record("resume");
    a.toggleSpeakerNotes = record("toggleNotes");
    a.recordingBarHasPanel = [this] { return barHasPanel; };
    a.isRecordingBarHiddenByUser = [this] { return barHiddenByUser; };
    a.setRecordingBarHiddenByUser = [this](bool hidden) { barHiddenByUser = hidden; };
    a.orderRecordingBarFront = record("barFront");
    a.orderRecordingBarOut = record("barOut");
    a.showRecordingBar = record("showBar");
    a.showConfirmation = [this](RecordingBarConfirmation c) {
      calls.emplace_back(c == RecordingBarConfirmation::restart ? "confirmRestart"
                                                                : "confirmCancel");
    };
    a.focusRecordingBar = record("focusBar");
    return a;
  }
};

class ShortcutManagerTest : public ::testing::Test {
 protected:
  std::set<std::uint32_t> registeredIds() const {
    std::set<std::uint32_t> ids;
    for (const auto& [id, combination] : center.registered()) ids.insert(id);
    return ids;
  }

  MainLoop loop;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  FakeHotKeyCenter center;
  World world;
};

TEST_F(ShortcutManagerTest, RecordingOnlyKeysAreRegisteredOnlyWhileRecording) {
  ShortcutManager manager(*defaults, center, world.actions());
  // Open recorder (7) and notes (5) only; alt+shift+s reaches the focused window.
  EXPECT_EQ(registeredIds(), (std::set<std::uint32_t>{7, 5}));
  EXPECT_FALSE(center.press(1, kAltShift));

  manager.setRecordingShortcutsActive(true);
  // Restart and delete have no default combination.
  EXPECT_EQ(registeredIds(), (std::set<std::uint32_t>{7, 4, 1, 5, 6, 8}));
  EXPECT_EQ(center.registered().at(4), (FakeHotKeyCenter::Combination{1, kAltShift}));

  const int before = center.registrations;
  manager.setRecordingShortcutsActive(true);
  EXPECT_EQ(center.registrations, before) << "the same value re-registers nothing";

  manager.setRecordingShortcutsActive(false);
  EXPECT_EQ(registeredIds(), (std::set<std::uint32_t>{7, 5}));
}

TEST_F(ShortcutManagerTest, RefusedOrModifierlessBindingsStayUnregistered) {
  test::LogCapture log;
  center.takenByOthers.insert({15, kAltShift});
  ShortcutManager manager(*defaults, center, world.actions());
  EXPECT_TRUE(log.contains("ShortcutManager: failed to register openLauncher (taken)"));
  EXPECT_FALSE(manager.isRegistered(A::openLauncher));
  EXPECT_TRUE(manager.isRegistered(A::toggleSpeakerNotes));

  manager.update({A::toggleSpeakerNotes, 45, 0, true});
  EXPECT_FALSE(manager.isRegistered(A::toggleSpeakerNotes));
  EXPECT_TRUE(center.registered().empty());
  EXPECT_EQ(log.count("failed to register toggleSpeakerNotes"), 0u);
  // The key-only binding is still stored.
  EXPECT_EQ(loadShortcutBindings(*defaults)[3],
            (ShortcutBinding{A::toggleSpeakerNotes, 45, 0, true}));
}

TEST_F(ShortcutManagerTest, AnUnavailableDesktopIsLogged) {
  test::LogCapture log;
  center.available = false;
  ShortcutManager manager(*defaults, center, world.actions());
  EXPECT_TRUE(
      log.contains("ShortcutManager: failed to install hotkey event handler (unavailable)"));
  EXPECT_TRUE(log.contains("ShortcutManager: failed to register openLauncher (unavailable)"));
}

TEST_F(ShortcutManagerTest, RecordingActionsAreGatedByTheRecordingState) {
  struct Case {
    const char* name;
    bool isRecordingDefault, lifecycleRecording, completeLoading, cancelLoading;
    bool recordingActions;  // complete, pause, bar, restart, delete
    bool focus;
  };
  const Case cases[] = {
      {"recording", true, true, false, false, true, true},
      {"no live flag", false, true, false, false, false, false},
      {"lifecycle not recording", true, false, false, false, false, true},
      {"finishing", true, true, true, false, false, true},
      {"deleting", true, true, false, true, false, true},
  };
  const std::vector<std::string> all = {"complete",       "pause",   "barOut",       "showBar",
                                        "confirmRestart", "showBar", "confirmCancel"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.lifecycleRecording = c.lifecycleRecording;
    w.completeLoading = c.completeLoading;
    w.cancelLoading = c.cancelLoading;
    defaults->set("isRecording", c.isRecordingDefault);
    ShortcutManager manager(*defaults, center, w.actions());
    for (std::uint32_t id : {4, 1, 6, 2, 3}) manager.handleHotKey(id);
    EXPECT_EQ(w.calls, c.recordingActions ? all : std::vector<std::string>{});
    w.calls.clear();
    manager.handleHotKey(8);
    EXPECT_EQ(w.calls, c.focus ? std::vector<std::string>{"focusBar"} : std::vector<std::string>{});
    // Never gated.
    w.calls.clear();
    manager.handleHotKey(7);
    manager.handleHotKey(5);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"showLauncher", "toggleNotes"}));
  }
}

TEST_F(ShortcutManagerTest, PressesPerformTheirActions) {
  defaults->set("isRecording", true);
  world.lifecycleRecording = true;
  ShortcutManager manager(*defaults, center, world.actions());
  manager.setRecordingShortcutsActive(true);

  // Open recorder: shows the launcher, and starts when it is shown.
  ASSERT_TRUE(center.press(15, kAltShift));
  loop.runPending();
  world.launcherShown = true;
  ASSERT_TRUE(center.press(15, kAltShift));
  loop.runPending();
  EXPECT_EQ(world.calls, (std::vector<std::string>{"showLauncher", "startFromLauncher"}));

  world.calls.clear();
  manager.handleHotKey(1);
  world.paused = true;
  manager.handleHotKey(1);
  EXPECT_EQ(world.calls, (std::vector<std::string>{"pause", "resume"}));

  // The bar toggles between hidden by the user and shown.
  world.calls.clear();
  manager.handleHotKey(6);
  EXPECT_TRUE(world.barHiddenByUser);
  manager.handleHotKey(6);
  EXPECT_FALSE(world.barHiddenByUser);
  world.barHasPanel = false;
  manager.handleHotKey(6);
  EXPECT_EQ(world.calls, (std::vector<std::string>{"barOut", "barFront"}));

  // A second stop while the first is finishing does nothing.
  world.calls.clear();
  manager.handleHotKey(4);
  world.completeLoading = true;
  manager.handleHotKey(4);
  EXPECT_EQ(world.calls, (std::vector<std::string>{"complete"}));

  // Suspended, unknown ids, and the trial's id do nothing.
  world.calls.clear();
  manager.setSuspended(true);
  manager.handleHotKey(7);
  manager.setSuspended(false);
  manager.handleHotKey(99);
  manager.handleHotKey(0);
  EXPECT_TRUE(world.calls.empty());
}

TEST_F(ShortcutManagerTest, ConflictCheck) {
  ShortcutManager manager(*defaults, center, world.actions());
  center.systemHotKeys.insert({12, hot_key_modifier::command});
  center.takenByOthers.insert({17, kAltShift});
  manager.update({A::cancelRecording, 7, mod::control, false});  // disabled: never conflicts

  struct Case {
    const char* name;
    ShortcutBinding candidate;
    std::optional<ShortcutConflict> expected;
    int trials;
  };
  const Case cases[] = {
      {"another action's combination",
       {A::restartRecording, 1, kOptShift, true},
       ShortcutConflict{Kind::otherAction, A::completeRecording},
       0},
      {"flags outside the mask do not matter",
       {A::restartRecording, 15, kOptShift | 0x100, true},
       ShortcutConflict{Kind::otherAction, A::openLauncher},
       0},
      {"a disabled binding takes nothing",
       {A::restartRecording, 7, mod::control, true},
       std::nullopt,
       1},
      {"a system shortcut, without a trial",
       {A::restartRecording, 12, mod::command, true},
       ShortcutConflict{Kind::systemOrOtherApp, A::restartRecording},
       0},
      {"the action's own registered combination, without a trial",
       {A::openLauncher, 15, kOptShift, true},
       std::nullopt,
       0},
      {"held by another program",
       {A::restartRecording, 17, kOptShift, true},
       ShortcutConflict{Kind::systemOrOtherApp, A::restartRecording},
       1},
      {"free", {A::restartRecording, 16, kOptShift, true}, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    center.trials = 0;
    EXPECT_EQ(manager.conflict(c.candidate), c.expected);
    EXPECT_EQ(center.trials, c.trials);
  }
}

TEST_F(ShortcutManagerTest, EditsAreSavedAndReRegistered) {
  ShortcutManager manager(*defaults, center, world.actions());
  manager.update({A::openLauncher, 40, mod::control | mod::command, true});
  EXPECT_EQ(
      center.registered().at(7),
      (FakeHotKeyCenter::Combination{40, hot_key_modifier::control | hot_key_modifier::command}));
  EXPECT_EQ(loadShortcutBindings(*defaults)[0],
            (ShortcutBinding{A::openLauncher, 40, mod::control | mod::command, true}));

  manager.unregisterAll();
  EXPECT_TRUE(center.registered().empty());
  manager.restoreDefaults();
  EXPECT_EQ(manager.bindings(), ShortcutBinding::defaultBindings());
  EXPECT_EQ(loadShortcutBindings(*defaults), ShortcutBinding::defaultBindings());
  EXPECT_EQ(center.registered().at(7), (FakeHotKeyCenter::Combination{15, kAltShift}));
}

}  // namespace
}  // namespace quendix
