#pragma once

#include <functional>
#include <memory>

#include "foundation/Clock.h"

namespace quendix {

class DispatchQueue;

// A repeating timer whose handler runs on a queue. Deadlines come from
// `Clock::current()` at `start`. `leeway` lets the timer fire up to that much
// late so wake-ups can be coalesced; a late tick does not shift the schedule
// (ticks stay at start + n * interval). Destroying or cancelling the timer
// guarantees that no handler starts afterwards (one already running
// finishes). Thread-safe.
class DispatchTimer {
 public:
  DispatchTimer(DispatchQueue& queue, Clock::Duration interval, Clock::Duration leeway,
                std::function<void()> handler);
  ~DispatchTimer();
  DispatchTimer(const DispatchTimer&) = delete;
  DispatchTimer& operator=(const DispatchTimer&) = delete;

  // The first tick comes one interval after `start`.
  void start();
  void cancel();
  bool isRunning() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quendix
