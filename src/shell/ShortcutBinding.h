#pragma once

#include <cstdint>
#include <vector>

#include "shell/ShortcutAction.h"

namespace quendix {

// The stored modifier flags of a binding (the desktop-independent values the
// bindings have always been saved with). Option is Alt and Command is Super
// on this desktop.
namespace shortcut_modifier {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
// Every comparison looks at these four only.
inline constexpr std::uint64_t mask = 0x1E0000;
}  // namespace shortcut_modifier

// The stored key code of "no key".
inline constexpr std::uint16_t kNoShortcutKey = 0xFFFF;

// One action's key combination. Key codes are the US-layout key codes the
// bindings are stored with (see ShortcutKeys.h for the keys they name).
struct ShortcutBinding {
  ShortcutAction action = ShortcutAction::openLauncher;
  std::uint16_t keyCode = kNoShortcutKey;
  std::uint64_t modifiers = 0;
  bool isEnabled = false;

  bool hasKey() const { return keyCode != kNoShortcutKey; }
  bool isSet() const { return isEnabled && hasKey(); }
  // Same key and the same masked modifiers; says nothing about being set.
  bool sameCombination(const ShortcutBinding& other) const {
    return keyCode == other.keyCode &&
           (modifiers & shortcut_modifier::mask) == (other.modifiers & shortcut_modifier::mask);
  }

  bool operator==(const ShortcutBinding&) const = default;

  // One per action, in action order: Option-Shift with R, S, P, N, H and B;
  // restart and delete unset.
  static std::vector<ShortcutBinding> defaultBindings();
  static ShortcutBinding defaultBinding(ShortcutAction action);
  static ShortcutBinding unset(ShortcutAction action) { return {action, kNoShortcutKey, 0, false}; }
};

}  // namespace quendix
