#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "launcher/LauncherPorts.h"
#include "platform/input/InputSystem.h"

namespace quendix::launcher {

// The launcher's event monitors over the session's input tap: a left or
// right press anywhere is hopped to the main queue and counts as a press in
// another program unless `isOwnWindowAt` finds one of our windows under the
// pointer (those presses, and the keys, reach the controller from the
// toolkit's own event filter through `forwardLocalClick`/`forwardKeyDown`).
// Without a tap (no input access) outside presses go unseen.
//
// Threads: main thread; the tap's thread only posts to the main queue.
class OutsideClickMonitors final : public LauncherEventMonitors {
 public:
  OutsideClickMonitors(std::shared_ptr<InputSystem> input,
                       std::function<bool(Point)> isOwnWindowAt);
  ~OutsideClickMonitors() override;

  void install(LauncherEventHandlers handlers) override;
  void remove() override;

  // From the toolkit's event filter while installed; no-ops otherwise.
  void forwardLocalClick(const std::optional<LauncherClickedWindow>& window);
  bool forwardKeyDown(LauncherKey key);
  bool isInstalled() const { return installed_ != nullptr; }

 private:
  std::shared_ptr<InputSystem> input_;
  std::function<bool(Point)> isOwnWindowAt_;
  // Shared with the posted blocks: a press that arrives after `remove`
  // finds it empty and does nothing.
  std::shared_ptr<LauncherEventHandlers> installed_;
  std::unique_ptr<InputEventTap> tap_;
};

}  // namespace quendix::launcher
