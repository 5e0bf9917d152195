#pragma once

#include <cstdint>
#include <mutex>
#include <set>

namespace quendix::design {

// The X windows that screen capture leaves out: every panel made with
// `excludedFromCapture` while its window exists. The start flow hands the
// ids to the capture's content filter. The program keeps one, in its panel
// environment.
//
// Thread-safe: panels register on the main thread, capture reads anywhere.
class CaptureExclusion {
 public:
  void add(std::uint32_t windowId);
  void remove(std::uint32_t windowId);
  bool contains(std::uint32_t windowId) const;
  std::set<std::uint32_t> windowIds() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::uint32_t> ids_;
};

}  // namespace quendix::design
