#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "platform/audio/MicrophoneAuthorization.h"

namespace quendix {

// A microphone permission the test sets. A request while the status is not
// determined is held until the test answers it with `answer`, on the test's
// thread; the status then follows the answer.
class FakeMicrophoneAuthorization final : public MicrophoneAuthorization {
 public:
  explicit FakeMicrophoneAuthorization(Status status = Status::authorized) : status_(status) {}

  void setStatus(Status status) {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  bool hasPendingRequest() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(pending_);
  }
  void answer(bool granted) {
    std::function<void(bool)> pending;
    {
      std::lock_guard lock(mutex_);
      status_ = granted ? Status::authorized : Status::denied;
      pending.swap(pending_);
    }
    if (pending) pending(granted);
  }

  Status status() const override {
    std::lock_guard lock(mutex_);
    return status_;
  }
  void requestAccess(std::function<void(bool granted)> answer) override {
    std::unique_lock lock(mutex_);
    if (status_ == Status::notDetermined) {
      pending_ = std::move(answer);
      return;
    }
    const bool granted = status_ == Status::authorized;
    lock.unlock();
    answer(granted);
  }

 private:
  mutable std::mutex mutex_;
  Status status_;
  std::function<void(bool)> pending_;
};

}  // namespace quendix
