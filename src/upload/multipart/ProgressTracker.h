#pragma once

#include <cstdint>
#include <functional>

#include "foundation/LockedValue.h"

namespace quendix {

// The share of a batch upload's bytes whose PUT has succeeded, shared by
// all part tasks of one call. `addUploadedBytes` is the part tasks'
// progress step: it counts under the lock and calls `onProgress` after
// releasing it, with min(uploaded / total, 1.0). The callback runs on the
// thread of the part that finished, so it must be safe on any thread;
// fractions of parts that finish close together may arrive out of order.
class ProgressTracker {
 public:
  ProgressTracker(std::int64_t totalBytes, std::function<void(double)> onProgress);

  void addUploadedBytes(std::int64_t bytes);

  std::int64_t totalBytes() const { return totalBytes_; }
  std::int64_t uploadedBytes() const { return uploadedBytes_.get(); }

 private:
  const std::int64_t totalBytes_;  // at least 1
  const std::function<void(double)> onProgress_;
  LockedValue<std::int64_t> uploadedBytes_{0};
};

}  // namespace quendix
