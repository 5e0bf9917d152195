#pragma once

#include <mutex>
#include <utility>

namespace quendix {

// A value behind a lock. `withLock` runs a function on the value while
// holding the lock and returns what it returns; keep it short and never call
// back into code that may take the same lock.
//
//   LockedValue<int> count{0};
//   count.withLock([](int& c) { ++c; });
template <typename T>
class LockedValue {
 public:
  LockedValue() = default;
  explicit LockedValue(T value) : value_(std::move(value)) {}

  template <typename F>
  auto withLock(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  template <typename F>
  auto withLock(F&& f) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Stores `value` and returns the previous one.
  T exchange(T value) {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::move(value));
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

}  // namespace quendix
