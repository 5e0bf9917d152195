#include "foundation/DispatchSemaphore.h"

#include "foundation/BlockingScope.h"
#include "foundation/ClockDeadline.h"

namespace quendix {

DispatchSemaphore::DispatchSemaphore(long value) : value_(value) {}

void DispatchSemaphore::signal() {
  std::lock_guard lock(mutex_);
  ++value_;
  cv_.notify_one();
}

void DispatchSemaphore::wait() {
  detail::BlockingScope blocking;
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return value_ > 0; });
  --value_;
}

bool DispatchSemaphore::wait(Clock::Duration timeout) {
  {
    std::lock_guard lock(mutex_);
    if (value_ > 0) {
      --value_;
      return true;
    }
  }
  detail::BlockingScope blocking;
  detail::ClockDeadline deadline(timeout, [this] {
    std::lock_guard lock(mutex_);
    cv_.notify_all();
  });
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return value_ > 0 || deadline.expired(); });
  if (value_ > 0) {
    --value_;
    return true;
  }
  return false;  // `lock` is released before `deadline` goes: its wake takes this mutex
}

}  // namespace quendix
