#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "capture/screen/OwnWindowRegistry.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"

namespace quendix {

// Keeps the program's own windows out of the recording: turns window
// numbers into the capture layer's windows that a content filter can
// exclude.
//
//   QuendixWindowExclusionHelper helper(provider, ownWindows);
//   auto excluded = helper.resolveExcludedWindows({countdownCardNumber});
//
// `resolveExcludedWindows` waits for the main thread (to read the program's
// windows) and for the display server: call it from a task thread while
// the main queue runs. It never throws.
class QuendixWindowExclusionHelper {
 public:
  QuendixWindowExclusionHelper(ScreenCaptureProvider& provider, const OwnWindowRegistry& registry);

  // The windows of current content whose id is one of `extraWindowNumbers`
  // or of the program's visible windows, in the content's order; empty
  // (with a WARNING) when the content cannot be read. Numbers not found are
  // logged and dropped.
  std::vector<std::shared_ptr<CaptureWindow>> resolveExcludedWindows(
      const std::vector<std::uint32_t>& extraWindowNumbers);

  // Main thread: the numbers of the program's visible windows that fit in
  // 32 bits.
  std::set<std::uint32_t> ownVisibleWindowNumbers() const;

 private:
  ScreenCaptureProvider& provider_;
  const OwnWindowRegistry& registry_;
};

}  // namespace quendix
