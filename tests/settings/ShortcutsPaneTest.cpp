#include <gtest/gtest.h>

#include "design/Announcer.h"
#include "foundation/UserDefaults.h"
#include "platform/hotkeys/fake/FakeHotKeyCenter.h"
#include "settings/ShortcutsPaneModel.h"
#include "shell/ShortcutBindings.h"
#include "shell/ShortcutManager.h"
#include "support/LogCapture.h"

namespace quendix::settings {
namespace {

namespace mod = shortcut_modifier;
constexpr std::uint16_t kR = 15, kT = 17, kK = 40, kSlash = 44, kEscape = 53;

struct FakeKeyTap final : ShortcutKeyTap {
  void install(Handler handler) override { handler_ = std::move(handler); }
  void remove() override { handler_ = nullptr; }
  bool installed() const { return static_cast<bool>(handler_); }
  // The user types a combination into the program.
  void type(std::uint16_t keyCode, std::uint64_t modifiers) {
    auto handler = handler_;
    ASSERT_TRUE(handler) << "no field listens";
    handler(keyCode, modifiers);
  }

 private:
  Handler handler_;
};

struct ShortcutsFixture : ::testing::Test {
  test::LogCapture log;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  FakeHotKeyCenter center;
  ShortcutManager manager{*defaults, center, {}};
  FakeKeyTap tap;
  ShortcutRecorderMonitor monitor{manager, tap};
  design::RecordingAnnouncer announcer;
  std::vector<std::string> toasts;
  std::unique_ptr<ShortcutsPaneModel> pane =
      std::make_unique<ShortcutsPaneModel>(ShortcutsPaneModel::Dependencies{
          manager, monitor, announcer, [this](const std::string& t) { toasts.push_back(t); }});

  ShortcutBinding stored(ShortcutAction action) const {
    const auto data = defaults->dataForKey(kKeyboardShortcutsKey);
    if (!data) return {};
    for (const auto& b : decodeShortcutBindings(std::string(data->begin(), data->end()))) {
      if (b.action == action) return b;
    }
    return {};
  }
  std::size_t announcements() const { return announcer.entries().size(); }
};

TEST_F(ShortcutsFixture, TypedShortcutsAreCheckedInOrder) {
  center.takenByOthers.insert({kT, hotKeyModifiers(mod::control | mod::option)});
  const struct {
    const char* name;
    ShortcutAction action;
    std::uint16_t key;
    std::uint64_t modifiers;
    bool stillListening;
    std::optional<std::string> message;
    std::optional<ShortcutBinding> saved;
    std::optional<std::string> announced;
  } cases[] = {
      {"Escape", ShortcutAction::restartRecording, kEscape, 0, false, {}, {}, {}},
      {"Command-Escape",
       ShortcutAction::restartRecording,
       kEscape,
       mod::command,
       false,
       {},
       {},
       {}},
      {"Option-Escape",
       ShortcutAction::restartRecording,
       kEscape,
       mod::option | 0x10000,
       false,
       {},
       {},
       {}},
      {"a plain key",
       ShortcutAction::restartRecording,
       kR,
       0,
       true,
       "Use at least one of Ctrl, Alt, Shift or Super with a key.",
       {},
       {}},
      {"Caps Lock is no modifier",
       ShortcutAction::restartRecording,
       kR,
       0x10000,
       true,
       "Use at least one of Ctrl, Alt, Shift or Super with a key.",
       {},
       {}},
      {"another action's",
       ShortcutAction::completeRecording,
       kR,
       mod::option | mod::shift,
       false,
       "Alt+Shift+R is already used for “Open recorder / start”. Try another.",
       {},
       {}},
      {"another X client's",
       ShortcutAction::restartRecording,
       kT,
       mod::control | mod::option,
       false,
       "Ctrl+Alt+T is already used by another app or the desktop. Try another.",
       {},
       {}},
      {"the action's own",
       ShortcutAction::openLauncher,
       kR,
       mod::option | mod::shift | 0x10000,
       false,
       {},
       ShortcutBinding{ShortcutAction::openLauncher, kR, mod::option | mod::shift, true},
       "Open recorder / start set to Alt Shift R"},
      {"a free one",
       ShortcutAction::restartRecording,
       kK,
       mod::command | mod::shift,
       false,
       {},
       ShortcutBinding{ShortcutAction::restartRecording, kK, mod::command | mod::shift, true},
       "Restart recording set to Shift Super K"},
      {"Shift alone",
       ShortcutAction::cancelRecording,
       kK,
       mod::shift,
       false,
       {},
       ShortcutBinding{ShortcutAction::cancelRecording, kK, mod::shift, true},
       "Delete recording set to Shift K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = manager.bindings();
    const auto announcedBefore = announcements();
    pane->startListening(c.action);
    EXPECT_TRUE(center.registered().empty()) << "every hot key is let go while a field listens";
    tap.type(c.key, c.modifiers);

    EXPECT_EQ(pane->listening().has_value(), c.stillListening);
    EXPECT_EQ(tap.installed(), c.stillListening);
    EXPECT_EQ(center.registered().empty(), c.stillListening);
    EXPECT_EQ(pane->error(c.action), c.message);
    if (c.saved) {
      EXPECT_EQ(stored(c.action), *c.saved);
      EXPECT_EQ(pane->bindings(), manager.bindings());
      ASSERT_EQ(announcements(), announcedBefore + 1);
      EXPECT_EQ(announcer.entries().back().text, *c.announced);
    } else {
      EXPECT_EQ(manager.bindings(), before);
      EXPECT_EQ(announcements(), announcedBefore) << "messages are not announced";
    }
    pane->stopListening();
  }
}

TEST_F(ShortcutsFixture, EscapeAfterAMessageKeepsItAndListeningAgainClearsIt) {
  pane->startListening(ShortcutAction::restartRecording);
  tap.type(kR, 0);
  tap.type(kEscape, mod::command);
  EXPECT_FALSE(pane->listening());
  EXPECT_TRUE(pane->error(ShortcutAction::restartRecording));
  const auto row = pane->rows()[5];
  EXPECT_TRUE(row.subtitleIsError);
  EXPECT_EQ(row.rowHint, "Error: Use at least one of Ctrl, Alt, Shift or Super with a key.");

  pane->toggleListening(ShortcutAction::restartRecording);
  EXPECT_FALSE(pane->error(ShortcutAction::restartRecording));
  pane->toggleListening(ShortcutAction::restartRecording);
  EXPECT_FALSE(pane->listening());
  EXPECT_TRUE(manager.isRegistered(ShortcutAction::openLauncher)) << "back after the second click";
}

TEST_F(ShortcutsFixture, AKeyOutsideTheTableShowsItsCode) {
  pane->startListening(ShortcutAction::restartRecording);
  tap.type(kSlash, mod::option);
  const auto row = pane->rows()[5];
  EXPECT_EQ(row.fieldText, "Alt+Key 44");
  EXPECT_TRUE(row.fieldIsKeyCap);
  EXPECT_EQ(row.fieldValue, "Alt Key 44");
  EXPECT_EQ(spokenShortcut(36, mod::command), "Super Return");
  EXPECT_EQ(shortcutDisplayString(36, mod::command, true), "Super+Return");
}

TEST_F(ShortcutsFixture, FieldStatesClearAndRestoreDefaults) {
  auto rows = pane->rows();
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].fieldText, "Alt+Shift+R");
  EXPECT_TRUE(rows[0].clearEnabled);
  EXPECT_EQ(rows[5].fieldText, "Not set");
  EXPECT_FALSE(rows[5].clearEnabled);
  EXPECT_EQ(rows[0].clearLabel, "Clear Open recorder / start shortcut");

  pane->startListening(ShortcutAction::toggleSpeakerNotes);
  rows = pane->rows();
  EXPECT_EQ(rows[3].fieldText, "Type a shortcut…");
  EXPECT_EQ(rows[3].fieldValue, "Type a shortcut");
  EXPECT_EQ(rows[3].fieldHint, "Press Escape to cancel");

  pane->clearBinding(ShortcutAction::openLauncher);
  EXPECT_EQ(pane->listening(), ShortcutAction::toggleSpeakerNotes) << "Clear leaves listening";
  EXPECT_FALSE(stored(ShortcutAction::openLauncher).isSet());

  pane->restoreDefaults();
  EXPECT_FALSE(pane->listening());
  EXPECT_FALSE(tap.installed());
  EXPECT_EQ(manager.bindings(), ShortcutBinding::defaultBindings());
  EXPECT_EQ(pane->bindings(), ShortcutBinding::defaultBindings());
  EXPECT_TRUE(manager.isRegistered(ShortcutAction::openLauncher));
  EXPECT_TRUE(manager.isRegistered(ShortcutAction::toggleSpeakerNotes));
  EXPECT_FALSE(manager.isRegistered(ShortcutAction::completeRecording));
  EXPECT_EQ(toasts, std::vector<std::string>{"Shortcuts restored to defaults"});
}

TEST_F(ShortcutsFixture, TheHotKeyOfTheRecorderIsTakenByTheFieldWhileItListens) {
  pane->startListening(ShortcutAction::completeRecording);
  EXPECT_FALSE(center.press(kR, hotKeyModifiers(mod::option | mod::shift)));
  tap.type(kR, mod::option | mod::shift);
  EXPECT_EQ(pane->error(ShortcutAction::completeRecording),
            "Alt+Shift+R is already used for “Open recorder / start”. Try another.");

  pane->startListening(ShortcutAction::completeRecording);
  pane.reset();  // the pane leaves the screen while listening
  EXPECT_FALSE(tap.installed());
  EXPECT_TRUE(manager.isRegistered(ShortcutAction::openLauncher));
}

}  // namespace
}  // namespace quendix::settings
