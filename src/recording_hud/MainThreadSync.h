#pragma once

#include <functional>

namespace quendix::hud {

// Runs `work` on the main thread and returns after it has run: inline when
// the caller is on main, else by waiting for the main queue. A queue that
// the main thread itself waits on must never call it (it would deadlock);
// debug builds stop such a call.
void performOnMainSync(const std::function<void()>& work);

// Marks the calling queue as one the main thread waits on, for the debug
// check of `performOnMainSync`, while the guard lives.
class MainWaitsOnThisQueue {
 public:
  MainWaitsOnThisQueue();
  ~MainWaitsOnThisQueue();
  MainWaitsOnThisQueue(const MainWaitsOnThisQueue&) = delete;
  MainWaitsOnThisQueue& operator=(const MainWaitsOnThisQueue&) = delete;
  static bool isActive();
};

// Queues the launcher's show on the main queue; returns at once. Any thread.
void openLauncherOnMain(std::function<void()> showLauncher);

}  // namespace quendix::hud
