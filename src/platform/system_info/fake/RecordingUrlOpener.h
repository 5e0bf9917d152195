#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/system_info/UrlOpener.h"

namespace quendix {

// Remembers the addresses it was asked to open (those the rule allows,
// loopback http included) instead of starting a browser. Thread-safe.
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string& url) override {
    if (!isOpenable(url, /*allowLoopbackHttp=*/true)) return false;
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    return true;
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace quendix
