#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace quendix {

// Modifier keys of a hot key.
namespace hot_key_modifier {
inline constexpr std::uint32_t shift = 1U << 0;
inline constexpr std::uint32_t control = 1U << 1;
inline constexpr std::uint32_t option = 1U << 2;   // Alt
inline constexpr std::uint32_t command = 1U << 3;  // Super
inline constexpr std::uint32_t all = shift | control | option | command;
}  // namespace hot_key_modifier

enum class HotKeyStatus {
  ok,
  // Another client holds the combination.
  taken,
  // The key code names no key of the keyboard in use.
  unknownKey,
  // No desktop to register with (no display, or the connection broke).
  unavailable,
};

std::string_view rawValue(HotKeyStatus status);

// System-wide hot keys: combinations that reach the program whatever window
// has the keyboard. Key codes are the US-layout key codes bindings are
// stored with (0 = A, 15 = R, 36 = Return ...); each backend maps them to
// its own keys. A combination is its key and an exact set of modifiers:
// Caps Lock and Num Lock do not matter.
//
// Register, unregister and try on the main thread. Presses reach the press
// handler on the main queue, with the id the hot key was registered under.
class HotKeyCenter {
 public:
  using PressHandler = std::function<void(std::uint32_t id)>;

  virtual ~HotKeyCenter() = default;

  // Whether presses can be delivered at all.
  virtual bool isAvailable() const = 0;
  virtual void setPressHandler(PressHandler handler) = 0;

  // Precondition: `id` is not registered.
  virtual HotKeyStatus registerHotKey(std::uint32_t id, std::uint16_t keyCode,
                                      std::uint32_t modifiers) = 0;
  virtual void unregisterHotKey(std::uint32_t id) = 0;
  // Registers the combination for a moment and releases it at once: `ok`
  // when it was free. A combination this centre holds answers `ok` without
  // a trial, which would release it.
  virtual HotKeyStatus tryHotKey(std::uint16_t keyCode, std::uint32_t modifiers) = 0;
  // Whether the desktop itself reserves the combination. The X11 backend
  // knows of no such list and answers false: its trial finds them.
  virtual bool isSystemHotKey(std::uint16_t keyCode, std::uint32_t modifiers) const = 0;
};

}  // namespace quendix
