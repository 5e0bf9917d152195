#pragma once

#include <atomic>

#include "platform/files/InstanceRegistry.h"

namespace quendix {

// An InstanceRegistry whose answer the test sets. Thread-safe.
class FakeInstanceRegistry final : public InstanceRegistry {
 public:
  bool isAnotherInstanceRunning() override {
    ++checks_;
    return anotherRunning_.load();
  }
  void setAnotherInstanceRunning(bool running) { anotherRunning_ = running; }
  int checks() const { return checks_.load(); }

 private:
  std::atomic<bool> anotherRunning_{false};
  std::atomic<int> checks_{0};
};

}  // namespace quendix
