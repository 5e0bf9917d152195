#pragma once

#include <memory>

#include "launcher/LauncherScreens.h"

namespace quendix {
class ScreenCaptureProvider;
}

namespace quendix::launcher {

// The screens and the pointer as the screen capture sees them, so that the
// launcher offers the displays a recording can take, under the same ids.
// Frames are flipped into screen coordinates against the first (primary)
// screen's height.
//
// Threads: the main thread; each call asks the display afresh.
class CaptureScreenSource final : public ScreenSource {
 public:
  explicit CaptureScreenSource(std::shared_ptr<ScreenCaptureProvider> capture);

  std::vector<LauncherScreen> screens() override;
  Point mouseLocation() override;

 private:
  const std::shared_ptr<ScreenCaptureProvider> capture_;
};

}  // namespace quendix::launcher
