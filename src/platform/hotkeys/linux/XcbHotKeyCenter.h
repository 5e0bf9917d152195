#pragma once

#include <memory>
#include <string>

#include "platform/hotkeys/HotKeyCenter.h"

namespace quendix {

// Hot keys as passive key grabs on the root window over a connection of its
// own. A combination is grabbed once per lock state (none, Caps Lock, Num
// Lock, both), so the keys work whatever the lock lights show; Num Lock's
// modifier bit, Alt's and Super's are read from the server's modifier map
// at each registration. A grab the server refuses with BadAccess belongs to
// another client: `taken`. A reader thread ("com.quendix.hotkeys") takes the
// presses off the connection and hops to the main queue.
class XcbHotKeyCenter final : public HotKeyCenter {
 public:
  // Connects to `display`, or to $DISPLAY when empty. Without a server the
  // centre is unavailable and every registration answers so.
  explicit XcbHotKeyCenter(const std::string& display = {});
  ~XcbHotKeyCenter() override;
  XcbHotKeyCenter(const XcbHotKeyCenter&) = delete;
  XcbHotKeyCenter& operator=(const XcbHotKeyCenter&) = delete;

  bool isAvailable() const override;
  void setPressHandler(PressHandler handler) override;
  HotKeyStatus registerHotKey(std::uint32_t id, std::uint16_t keyCode,
                              std::uint32_t modifiers) override;
  void unregisterHotKey(std::uint32_t id) override;
  HotKeyStatus tryHotKey(std::uint16_t keyCode, std::uint32_t modifiers) override;
  bool isSystemHotKey(std::uint16_t keyCode, std::uint32_t modifiers) const override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quendix
