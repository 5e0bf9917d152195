#include "design/panels/CaptureExclusion.h"

namespace quendix::design {

void CaptureExclusion::add(std::uint32_t windowId) {
  std::lock_guard lock(mutex_);
  ids_.insert(windowId);
}

void CaptureExclusion::remove(std::uint32_t windowId) {
  std::lock_guard lock(mutex_);
  ids_.erase(windowId);
}

bool CaptureExclusion::contains(std::uint32_t windowId) const {
  std::lock_guard lock(mutex_);
  return ids_.count(windowId) > 0;
}

std::set<std::uint32_t> CaptureExclusion::windowIds() const {
  std::lock_guard lock(mutex_);
  return ids_;
}

}  // namespace quendix::design
