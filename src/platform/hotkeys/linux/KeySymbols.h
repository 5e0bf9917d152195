#pragma once

#include <cstdint>
#include <optional>

namespace quendix::x11hotkeys {

// The X keysym of a stored US-layout key code (the unshifted symbol of the
// key: "r" for R), or nothing for a key the bindings cannot name here.
std::optional<std::uint32_t> keysymForKeyCode(std::uint16_t keyCode);

}  // namespace quendix::x11hotkeys
