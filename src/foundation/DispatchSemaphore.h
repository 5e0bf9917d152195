#pragma once

#include <condition_variable>
#include <mutex>

#include "foundation/Clock.h"

namespace quendix {

// A counting semaphore. Timed waits measure their time-out on
// `Clock::current()`, so a virtual clock decides when they expire.
// Thread-safe.
class DispatchSemaphore {
 public:
  explicit DispatchSemaphore(long value = 0);
  void signal();
  void wait();
  // Returns false when the time-out passed before a signal arrived.
  bool wait(Clock::Duration timeout);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  long value_;
};

}  // namespace quendix
