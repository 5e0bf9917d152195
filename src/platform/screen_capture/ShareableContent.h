#pragma once

#include <memory>
#include <vector>

#include "platform/screen_capture/CaptureApplication.h"
#include "platform/screen_capture/CaptureDisplay.h"
#include "platform/screen_capture/CaptureWindow.h"

namespace quendix {

// What can be captured at one moment: the displays, the windows (front to
// back) and the applications owning them. A snapshot: it does not follow
// later changes.
struct ShareableContent {
  std::vector<std::shared_ptr<CaptureDisplay>> displays;
  std::vector<std::shared_ptr<CaptureWindow>> windows;
  std::vector<std::shared_ptr<CaptureApplication>> applications;
  // Whether a window manager runs: without one no window is minimised or
  // kept above, as only a manager says so.
  bool windowManagerRuns = false;
};

}  // namespace quendix
