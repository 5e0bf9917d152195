#include "upload/multipart/ProgressTracker.h"

#include <algorithm>

namespace quendix {

ProgressTracker::ProgressTracker(std::int64_t totalBytes, std::function<void(double)> onProgress)
    : totalBytes_(std::max<std::int64_t>(totalBytes, 1)), onProgress_(std::move(onProgress)) {}

void ProgressTracker::addUploadedBytes(std::int64_t bytes) {
  const std::int64_t count = uploadedBytes_.withLock([&](std::int64_t& uploaded) {
    uploaded += bytes;
    return uploaded;
  });
  if (onProgress_) {
    onProgress_(std::min(static_cast<double>(count) / static_cast<double>(totalBytes_), 1.0));
  }
}

}  // namespace quendix
