#pragma once

#include <map>
#include <mutex>

#include "foundation/Error.h"
#include "platform/files/MediaFileDuration.h"

namespace quendix {

// A MediaFileDuration whose answers the test sets per file; a file without
// an answer cannot be read (throws). Thread-safe.
class FakeMediaFileDuration final : public MediaFileDuration {
 public:
  double durationSeconds(const std::filesystem::path& file) const override {
    std::lock_guard lock(mutex_);
    const auto it = seconds_.find(file);
    if (it == seconds_.end()) throw Error("Could not read the video " + file.string() + ".");
    return it->second;
  }
  void setDuration(const std::filesystem::path& file, double seconds) {
    std::lock_guard lock(mutex_);
    seconds_[file] = seconds;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, double> seconds_;
};

}  // namespace quendix
