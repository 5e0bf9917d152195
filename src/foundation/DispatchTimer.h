#pragma once

#include <functional>
#include <memory>

#include "foundation/Clock.h"

namespace quendix {

class DispatchQueue;

// A repeating timer whose handler runs on a queue. Deadlines come from
// `Clock::current()` at `start`. `leeway` lets the timer fire up to that much
// late so wake-ups can be coalesced (the kit's clocks currently fire on
// time); a late tick does not shift the schedule (ticks stay at
// start + n * interval), and ticks missed while the clock was late are
// merged into one. Each tick posts one handler call to the queue.
//
// Destroying or cancelling the timer guarantees that no handler starts
// afterwards, even one whose tick is already queued. `cancel` does not wait
// for a handler already running; the destructor does (unless it runs inside
// that handler), so a handler may use its owner's members. A cancelled timer
// may `start` again. Thread-safe.
//
// Precondition: the clock in force at `start` outlives the timer, and the
// interval is positive (else the constructor throws std::invalid_argument).
//
//   DispatchTimer timer(queue, std::chrono::seconds(1), std::chrono::milliseconds(100),
//                       [this] { updateElapsedTime(); });
//   timer.start();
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
