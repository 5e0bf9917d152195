#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "platform/hotkeys/HotKeyCenter.h"

namespace quendix {

// A desktop in memory: combinations other clients hold and those the
// desktop reserves are set by the test; `press` stands for the user's key.
// Main thread only.
class FakeHotKeyCenter final : public HotKeyCenter {
 public:
  using Combination = std::pair<std::uint16_t, std::uint32_t>;

  bool available = true;
  std::set<Combination> takenByOthers;
  std::set<Combination> systemHotKeys;
  int registrations = 0;  // every registerHotKey call
  int trials = 0;         // trials that reached the desktop

  bool isAvailable() const override { return available; }
  void setPressHandler(PressHandler handler) override { handler_ = std::move(handler); }
  HotKeyStatus registerHotKey(std::uint32_t id, std::uint16_t keyCode,
                              std::uint32_t modifiers) override;
  void unregisterHotKey(std::uint32_t id) override { registered_.erase(id); }
  HotKeyStatus tryHotKey(std::uint16_t keyCode, std::uint32_t modifiers) override;
  bool isSystemHotKey(std::uint16_t keyCode, std::uint32_t modifiers) const override {
    return systemHotKeys.contains({keyCode, modifiers});
  }

  // The user presses the combination: a registered one posts its id to the
  // press handler on the main queue and answers true; any other answers
  // false (it goes to the focused window).
  bool press(std::uint16_t keyCode, std::uint32_t modifiers);
  // Posts an id as if a press of it came in, registered or not.
  void deliver(std::uint32_t id);

  const std::map<std::uint32_t, Combination>& registered() const { return registered_; }

 private:
  PressHandler handler_;
  std::map<std::uint32_t, Combination> registered_;
};

}  // namespace quendix
