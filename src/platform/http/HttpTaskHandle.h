#pragma once

#include <memory>

namespace quendix {

// A handle on one request in flight. `cancel` ends it with a `cancelled`
// failure unless it already finished; calling it again, or after the
// request finished, does nothing. Dropping the handle does not cancel.
// Thread-safe.
class HttpTaskHandle {
 public:
  class Target {
   public:
    virtual ~Target() = default;
    virtual void cancel() = 0;
  };

  HttpTaskHandle() = default;
  explicit HttpTaskHandle(std::shared_ptr<Target> target) : target_(std::move(target)) {}

  void cancel() const {
    if (target_) target_->cancel();
  }

 private:
  std::shared_ptr<Target> target_;
};

}  // namespace quendix
