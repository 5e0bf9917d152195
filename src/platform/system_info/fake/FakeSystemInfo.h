#pragma once

#include <mutex>

#include "platform/system_info/SystemInfo.h"

namespace quendix {

// A machine whose user name and model a test sets. Thread-safe.
class FakeSystemInfo final : public SystemInfo {
 public:
  FakeSystemInfo(std::string fullUserName, std::optional<std::string> model)
      : fullUserName_(std::move(fullUserName)), model_(std::move(model)) {}

  std::string fullUserName() const override {
    std::lock_guard lock(mutex_);
    return fullUserName_;
  }
  std::optional<std::string> machineModel() const override {
    std::lock_guard lock(mutex_);
    return model_;
  }
  void set(std::string fullUserName, std::optional<std::string> model) {
    std::lock_guard lock(mutex_);
    fullUserName_ = std::move(fullUserName);
    model_ = std::move(model);
  }

 private:
  mutable std::mutex mutex_;
  std::string fullUserName_;
  std::optional<std::string> model_;
};

}  // namespace quendix
