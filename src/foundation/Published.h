#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "foundation/Signal.h"
#include "foundation/Subscription.h"

namespace quendix {

// A current value with subscribers: what models publish and views observe.
// `subscribe` calls the handler at once with the current value, then with
// each new value, on the thread that sets it. Setting an equal value still
// notifies (like a plain published property); use `setIfChanged` to skip.
// Thread-safe; handlers run outside the value's lock, so a handler may read
// `value()`.
template <typename T>
class Published {
 public:
  Published() = default;
  explicit Published(T initial) : value_(std::move(initial)) {}

  T value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    {
      std::lock_guard lock(mutex_);
      value_ = value;
    }
    changed_.emit(value);
  }
  // Returns whether the value changed (and subscribers were told).
  bool setIfChanged(T value) {
    {
      std::lock_guard lock(mutex_);
      if (value_ == value) return false;
      value_ = value;
    }
    changed_.emit(value);
    return true;
  }
  [[nodiscard]] Subscription subscribe(std::function<void(const T&)> handler) {
    auto sub = changed_.connect(handler);
    handler(value());
    return sub;
  }
  // Subscribes without the initial call.
  [[nodiscard]] Subscription subscribeToChanges(std::function<void(const T&)> handler) {
    return changed_.connect(std::move(handler));
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
  Signal<const T&> changed_;
};

}  // namespace quendix
