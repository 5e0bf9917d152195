#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/network_status/NetworkPathMonitor.h"

namespace quendix {

// A network path that a test drives: `report` posts the handler call to the
// monitor's queue exactly as the system monitor would. Thread-safe.
class FakeNetworkPathMonitor final : public NetworkPathMonitor {
 public:
  void start(DispatchQueue& queue, UpdateHandler handler) override {
    std::lock_guard lock(mutex_);
    post_ = queue.asyncHandle();
    handler_ = std::move(handler);
    live_ = std::make_shared<std::atomic<bool>>(true);
    started_ = true;
  }
  void cancel() override {
    std::lock_guard lock(mutex_);
    post_ = nullptr;
    handler_ = nullptr;
    if (live_) *live_ = false;
  }
  // Returns false when the monitor is not started or was cancelled.
  bool report(NetworkPathStatus status) {
    std::lock_guard lock(mutex_);
    if (!post_) return false;
    post_([handler = handler_, live = live_, status] {
      if (*live) handler(status);
    });
    return true;
  }
  bool isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  mutable std::mutex mutex_;
  std::function<void(std::function<void()>)> post_;
  UpdateHandler handler_;
  std::shared_ptr<std::atomic<bool>> live_;
  bool started_ = false;
};

}  // namespace quendix
