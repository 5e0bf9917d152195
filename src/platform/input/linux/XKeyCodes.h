#pragma once

#include <cstdint>
#include <optional>

namespace quendix::x11input {

// The key code of the keyboard handler's tables for an X key code of the
// evdev keymap (the X code is the kernel's code plus 8), by the key's
// position on a US keyboard; nothing for a key with no place there.
std::optional<std::uint16_t> tableKeyCode(std::uint8_t xKeyCode);

// The modifier bit (input_modifier) an X key code holds down, or 0 for a key
// that holds none.
std::uint32_t modifierBit(std::uint8_t xKeyCode);

// Whether the key only changes modifier or lock state (the four modifiers,
// Caps Lock, the level shifts): such a key alone is never a key press.
bool isModifierKey(std::uint8_t xKeyCode);

}  // namespace quendix::x11input
