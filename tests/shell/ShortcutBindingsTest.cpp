#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "foundation/Json.h"
#include "foundation/UserDefaults.h"
#include "shell/ShortcutBindings.h"

namespace quendix {

void PrintTo(const ShortcutBinding& b, std::ostream* os) {
  *os << rawValue(b.action) << " " << b.keyCode << " 0x" << std::hex << b.modifiers << std::dec
      << (b.isEnabled ? " on" : " off");
}

namespace {

namespace mod = shortcut_modifier;
using A = ShortcutAction;

constexpr std::uint64_t kCmdOptShift = mod::command | mod::option | mod::shift;
constexpr std::uint64_t kOptShift = mod::option | mod::shift;

ShortcutBinding binding(A action, std::uint16_t key, std::uint64_t modifiers, bool enabled = true) {
  return {action, key, modifiers, enabled};
}

// The full list of an old build: every action at its previous default.
std::vector<ShortcutBinding> previousDefaults() {
  return {binding(A::openLauncher, 15, kOptShift),
          binding(A::completeRecording, 36, kCmdOptShift),
          binding(A::pauseResumeRecording, 35, kCmdOptShift),
          binding(A::toggleSpeakerNotes, 45, kCmdOptShift),
          binding(A::toggleRecordingControls, 8, kCmdOptShift),
          binding(A::restartRecording, 15, kCmdOptShift),
          binding(A::cancelRecording, 7, kCmdOptShift),
          binding(A::focusRecordingBar, 11, kOptShift)};
}

std::vector<ShortcutBinding> with(std::vector<ShortcutBinding> list,
                                  std::initializer_list<ShortcutBinding> changes) {
  for (const auto& c : changes) list[static_cast<std::size_t>(c.action)] = c;
  return list;
}

std::vector<ShortcutBinding> without(std::vector<ShortcutBinding> list, A action) {
  std::erase_if(list, [&](const ShortcutBinding& b) { return b.action == action; });
  return list;
}

struct MigrationCase {
  const char* name;
  std::vector<ShortcutBinding> stored;
  std::int64_t version;
  std::vector<ShortcutBinding> expected;
  bool replaced;
};

TEST(ShortcutMigration, BringsOldDefaultsForwardAndKeepsTheUsersChoices) {
  const auto defaults = ShortcutBinding::defaultBindings();
  const MigrationCase cases[] = {
      {"every old default replaced; restart and delete become unset", previousDefaults(), 0,
       defaults, true},
      {"a changed stop key is kept",
       with(previousDefaults(), {binding(A::completeRecording, 40, kCmdOptShift)}), 1,
       with(defaults, {binding(A::completeRecording, 40, kCmdOptShift)}), true},
      {"the old key with Control added is not an old default",
       {binding(A::completeRecording, 36, kCmdOptShift | mod::control)},
       1,
       with(defaults, {binding(A::completeRecording, 36, kCmdOptShift | mod::control)}),
       false},
      {"a disabled old default is not an old default",
       {binding(A::completeRecording, 36, kCmdOptShift, false)},
       0,
       with(defaults, {binding(A::completeRecording, 36, kCmdOptShift, false)}),
       false},
      {"version 2 replaces nothing", previousDefaults(), 2, previousDefaults(), false},
      {"a missing action gets its default when the combination is free",
       without(previousDefaults(), A::focusRecordingBar), 2, previousDefaults(), false},
      {"a missing action's default taken by a kept binding is unset",
       without(with(defaults, {binding(A::completeRecording, 15, kOptShift)}), A::openLauncher), 2,
       with(defaults, {ShortcutBinding::unset(A::openLauncher),
                       binding(A::completeRecording, 15, kOptShift)}),
       false},
      {"an old default replaced by a default that a kept binding holds is unset",
       with(previousDefaults(), {binding(A::focusRecordingBar, 1, kOptShift)}), 0,
       with(defaults, {ShortcutBinding::unset(A::completeRecording),
                       binding(A::focusRecordingBar, 1, kOptShift)}),
       true},
      {"the first of two entries for an action counts",
       {binding(A::pauseResumeRecording, 3, mod::control),
        binding(A::pauseResumeRecording, 4, mod::control)},
       2,
       with(defaults, {binding(A::pauseResumeRecording, 3, mod::control)}),
       false},
      {"nothing stored gives the defaults", {}, 0, defaults, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = migrateShortcutBindings(c.stored, c.version);
    EXPECT_EQ(result.bindings, c.expected);
    EXPECT_EQ(result.replacedPreviousDefault, c.replaced);
  }
}

void store(UserDefaults& defaults, const std::string& text) {
  defaults.set(kKeyboardShortcutsKey, Data(text.begin(), text.end()));
}

std::vector<ShortcutBinding> storedBindings(UserDefaults& defaults) {
  const auto data = defaults.dataForKey(kKeyboardShortcutsKey);
  if (!data) return {};
  return decodeShortcutBindings(std::string(data->begin(), data->end()));
}

TEST(ShortcutLoading, MigratesOnceWritesBackAndSetsTheNoticeFlag) {
  auto defaults = UserDefaults::inMemory();
  saveShortcutBindings(*defaults, previousDefaults());

  const auto loaded = loadShortcutBindings(*defaults);
  EXPECT_EQ(loaded, ShortcutBinding::defaultBindings());
  EXPECT_TRUE(shortcutDefaultsMigratedThisLaunch());
  EXPECT_EQ(defaults->integerForKey(kKeyboardShortcutsDefaultsVersionKey), 2);
  EXPECT_EQ(storedBindings(*defaults), loaded);

  // The user sets the old stop combination again on purpose: it stays.
  auto edited = with(loaded, {binding(A::completeRecording, 36, kCmdOptShift)});
  saveShortcutBindings(*defaults, edited);
  EXPECT_EQ(loadShortcutBindings(*defaults), edited);
}

TEST(ShortcutLoading, AnUnreadableListIsReplacedByTheDefaults) {
  const std::string good =
      R"({"action":"openLauncher","keyCode":3,"modifiers":262144,"isEnabled":true})";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"an unknown action",
       "[" + good + R"(,{"action":"fly","keyCode":3,"modifiers":0,"isEnabled":true}])"},
      {"a missing key", "[" + good + R"(,{"action":"cancelRecording","keyCode":3,"modifiers":0}])"},
      {"a key code beyond 16 bits",
       R"([{"action":"openLauncher","keyCode":65536,"modifiers":0,"isEnabled":true}])"},
      {"a negative modifier set",
       R"([{"action":"openLauncher","keyCode":1,"modifiers":-1,"isEnabled":true}])"},
      {"not JSON", "[{"},
      {"not a list", good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto defaults = UserDefaults::inMemory();
    defaults->set(kKeyboardShortcutsDefaultsVersionKey, 2);
    store(*defaults, c.text);
    EXPECT_EQ(loadShortcutBindings(*defaults), ShortcutBinding::defaultBindings());
    EXPECT_EQ(storedBindings(*defaults), ShortcutBinding::defaultBindings());
  }

  // The good element alone reads and is completed.
  auto defaults = UserDefaults::inMemory();
  defaults->set(kKeyboardShortcutsDefaultsVersionKey, 2);
  store(*defaults, "[" + good + "]");
  EXPECT_EQ(loadShortcutBindings(*defaults)[0], binding(A::openLauncher, 3, mod::control));
}

TEST(ShortcutLoading, StoredFormUsesTheRawActionNames) {
  const auto text = encodeShortcutBindings({binding(A::toggleRecordingControls, 4, kOptShift)});
  EXPECT_EQ(json::parse(text),
            json::parse(R"([{"action":"toggleRecordingControls","isEnabled":true,)"
                        R"("keyCode":4,"modifiers":655360}])"));
}

TEST(ShortcutDisplay, WritesModifierNamesThenTheKeyAsThisDesktopDoes) {
  const struct {
    std::uint16_t key;
    std::uint64_t modifiers;
    bool enabled;
    const char* text;
  } cases[] = {
      {0, mod::control | mod::option | mod::shift | mod::command, true, "Ctrl+Alt+Shift+Super+A"},
      {36, mod::option, true, "Alt+Return"},
      {15, kOptShift, true, "Alt+Shift+R"},
      {15, kOptShift, false, "Not set"},
      {kNoShortcutKey, kOptShift, true, "Not set"},
      {10, mod::shift, true, "Shift+Key 10"},
      {49, mod::control | 0x1, true, "Ctrl+Space"},  // flags outside the mask are not shown
      {117, mod::command, true, "Super+Delete"},
      {111, 0, true, "F12"},
      {53, mod::option, true, "Alt+Esc"},
      {29, mod::shift, true, "Shift+0"},
      {126, mod::option | mod::shift, true, "Alt+Shift+Up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shortcutDisplayString(c.key, c.modifiers, c.enabled), c.text);
  }
  EXPECT_EQ(shortcutKeyName(36), "Return");
  EXPECT_EQ(shortcutKeyName(48), "Tab");
}

TEST(ShortcutDisplay, ABoundKeyIsNamedOnlyWhenItsBindingIsSet) {
  using Action = ShortcutAction;
  const struct {
    std::vector<ShortcutBinding> bindings;
    std::optional<std::string> text;
  } cases[] = {
      {ShortcutBinding::defaultBindings(), "Alt+Shift+R"},
      {{{Action::completeRecording, 1, kOptShift, true},
        {Action::openLauncher, 35, mod::control, true}},
       "Ctrl+P"},
      {{{Action::openLauncher, 15, kOptShift, false}}, std::nullopt},
      {{ShortcutBinding::unset(Action::openLauncher)}, std::nullopt},
      {{{Action::completeRecording, 1, kOptShift, true}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    EXPECT_EQ(boundKeyText(c.bindings, Action::openLauncher), c.text);
  }
}

}  // namespace
}  // namespace quendix
