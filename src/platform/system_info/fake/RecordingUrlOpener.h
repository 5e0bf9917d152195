#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "platform/system_info/UrlOpener.h"

namespace quendix {

// Remembers the addresses (those the rule allows, loopback http included)
// and folders it was asked to open instead of starting a browser or a file
// manager, and answers on the main queue that the desktop took them, or
// refused them after `setAccepts(false)`. Thread-safe.
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string& url, Required<Done> done) override {
    if (!isOpenable(url, /*allowLoopbackHttp=*/true)) {
      answer(done.get(), false);
      return false;
    }
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    answer(done.get(), accepts_);
    return true;
  }
  bool openFolder(const std::filesystem::path& folder, Required<Done> done) override {
    std::lock_guard lock(mutex_);
    folders_.push_back(folder);
    answer(done.get(), accepts_);
    return true;
  }
  void setAccepts(bool accepts) {
    std::lock_guard lock(mutex_);
    accepts_ = accepts;
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  std::vector<std::filesystem::path> folders() const {
    std::lock_guard lock(mutex_);
    return folders_;
  }

 private:
  static void answer(const Done& done, bool accepted) {
    DispatchQueue::main().async([done, accepted] { done(accepted); });
  }

  mutable std::mutex mutex_;
  bool accepts_ = true;
  std::vector<std::string> opened_;
  std::vector<std::filesystem::path> folders_;
};

}  // namespace quendix
