#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/input/InputSystem.h"

namespace quendix {

// An InputSystem driven by the test: events are sent by hand and delivered
// on the sending thread to every live, enabled tap. Thread-safe.
class FakeInputSystem final : public InputSystem {
 public:
  bool canCreateEventTap() override;
  std::unique_ptr<InputEventTap> createEventTap(EventCallback callback) override;
  std::optional<FrontmostApplication> frontmostApplication() override;
  Subscription observeFrontmostApplication(std::function<void()> changed) override;
  std::optional<InputFrame> focusedElementFrame() override;
  std::optional<InputFrame> primaryScreenFrame() override;
  Subscription observeScreenChanges(std::function<void()> changed) override;

  // Delivers `event` to the live taps, as the system would.
  void send(const InputEvent& event);
  // Switches every live tap off, as a system that stops a tap would.
  void disableTaps();
  // Whether taps can be made (true at first).
  void setTapsAvailable(bool available);
  // Makes `app` frontmost (nothing: none) and tells the observers.
  void activate(std::optional<FrontmostApplication> app);
  void setFocusedElementFrame(std::optional<InputFrame> frame);
  // Changes the primary screen and tells the screen observers.
  void setPrimaryScreenFrame(std::optional<InputFrame> frame);

  // Taps made so far, and those not yet destroyed.
  int tapsCreated() const;
  int liveTaps() const;

 private:
  struct TapState {
    EventCallback callback;
    bool enabled = true;
    bool live = true;
  };
  class Tap;

  mutable std::mutex mutex_;
  bool tapsAvailable_ = true;
  std::vector<std::shared_ptr<TapState>> taps_;
  std::vector<std::shared_ptr<std::function<void()>>> observers_;
  std::vector<std::shared_ptr<std::function<void()>>> screenObservers_;
  std::optional<FrontmostApplication> frontmost_;
  std::optional<InputFrame> focusedFrame_;
  std::optional<InputFrame> primaryScreenFrame_ = InputFrame{0, 0, 1920, 1080};
};

}  // namespace quendix
