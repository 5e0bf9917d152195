#pragma once

#include <functional>
#include <memory>

#include "foundation/Clock.h"

namespace quendix {

class DispatchQueue;

// Tracks a set of pieces of work. `notify` blocks are submitted to their
// queue once every `enter` has been matched by a `leave` (at once when that
// is already so). Thread-safe.
class DispatchGroup {
 public:
  DispatchGroup();
  ~DispatchGroup();

  void enter();
  // Precondition: matches an earlier `enter`.
  void leave();
  // Submits `block` to `queue` inside the group.
  void async(DispatchQueue& queue, std::function<void()> block);
  void notify(DispatchQueue& queue, std::function<void()> block);
  void wait();
  // Returns false when the time-out (on `Clock::current()`) passed first.
  bool wait(Clock::Duration timeout);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quendix
