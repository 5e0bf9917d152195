#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "foundation/Clock.h"

namespace quendix::detail {

// The time-out of a timed wait, measured on `Clock::current()` so that a
// virtual clock decides when it expires. When it expires, `expired()` turns
// true and then `wake` runs on the clock's thread; `wake` typically locks the
// waiter's mutex and notifies its condition variable, so the waiter checks
// `expired()` under that mutex in its predicate and never misses the wake.
//
// Destruction cancels the timer and waits for a `wake` already running, so
// `wake` may use the waiter's members. Precondition: destroyed without
// holding the mutex `wake` takes. A time-out of zero or less is expired at
// once and schedules nothing.
class ClockDeadline {
 public:
  ClockDeadline(Clock::Duration timeout, std::function<void()> wake);
  ~ClockDeadline();
  ClockDeadline(const ClockDeadline&) = delete;
  ClockDeadline& operator=(const ClockDeadline&) = delete;

  bool expired() const { return shared_->expired.load(std::memory_order_acquire); }

 private:
  struct Shared {
    std::mutex mutex;  // held while `wake` runs; taken by the destructor to disarm
    bool disarmed = false;
    std::atomic<bool> expired{false};
    std::function<void()> wake;
  };
  std::shared_ptr<Shared> shared_;
  Clock* clock_ = nullptr;
  Clock::TimerId timer_ = 0;
};

}  // namespace quendix::detail
