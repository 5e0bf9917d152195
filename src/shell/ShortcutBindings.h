#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ShortcutBinding.h"

namespace quendix {

class UserDefaults;

// Loading, saving and bringing forward the stored bindings, and their
// display texts. Main thread.

inline constexpr const char* kKeyboardShortcutsKey = "keyboardShortcuts";
inline constexpr const char* kKeyboardShortcutsDefaultsVersionKey =
    "keyboardShortcutsDefaultsVersion";
// The version of the defaults this build writes.
inline constexpr std::int64_t kShortcutDefaultsVersion = 2;

// The bindings to use, one per action in action order, after migration;
// written back. An unreadable stored list (an element missing a key or
// naming an unknown action) is replaced as a whole by the defaults.
std::vector<ShortcutBinding> loadShortcutBindings(UserDefaults& defaults);
// Stores the list as JSON; a list that cannot be encoded leaves the stored
// value as it was.
void saveShortcutBindings(UserDefaults& defaults, const std::vector<ShortcutBinding>& bindings);

// Set by the last load that brought old defaults forward and replaced at
// least one of them; the shell reads it once after launch for its notice.
bool shortcutDefaultsMigratedThisLaunch();

struct ShortcutMigration {
  std::vector<ShortcutBinding> bindings;
  // Whether an old default was replaced (defaults given to missing actions
  // and clearings of collisions do not count).
  bool replacedPreviousDefault = false;
};
ShortcutMigration migrateShortcutBindings(const std::vector<ShortcutBinding>& stored,
                                          std::int64_t fromVersion);

// The stored JSON form; throws quendix::Error when it cannot be encoded.
std::string encodeShortcutBindings(const std::vector<ShortcutBinding>& bindings);
// Throws quendix::Error when the text is not a list of complete bindings of
// known actions.
std::vector<ShortcutBinding> decodeShortcutBindings(std::string_view json);

std::string shortcutKeyName(std::uint16_t keyCode);
// The modifiers as this desktop names them, in its order: Ctrl, Alt, Shift, Super.
std::vector<std::string> shortcutModifierNames(std::uint64_t modifiers);
// The key as a combination shows it: words for Escape and the arrows.
std::string shortcutDisplayKeyName(std::uint16_t keyCode);
// Every key combination the program shows is written this way:
// "Ctrl+Alt+Shift+Super+R" (modifiers are shortcut_modifier flags).
std::string keyCombinationText(std::uint64_t modifiers, std::string_view key);
// "Alt+Shift+R", or "Not set" for a disabled binding or one without a key.
std::string shortcutDisplayString(std::uint16_t keyCode, std::uint64_t modifiers, bool isEnabled);
inline std::string shortcutDisplayString(const ShortcutBinding& binding) {
  return shortcutDisplayString(binding.keyCode, binding.modifiers, binding.isEnabled);
}
// The action's key combination ("Alt+Shift+R"); none when its binding is
// missing, off or has no key.
std::optional<std::string> boundKeyText(const std::vector<ShortcutBinding>& bindings,
                                        ShortcutAction action);

}  // namespace quendix
