#include "launcher/CaptureScreenSource.h"

#include <stdexcept>

#include "platform/screen_capture/ScreenCaptureProvider.h"

namespace quendix::launcher {

CaptureScreenSource::CaptureScreenSource(std::shared_ptr<ScreenCaptureProvider> capture)
    : capture_(std::move(capture)) {
  if (!capture_) throw std::invalid_argument("the launcher's screens need a screen capture");
}

std::vector<LauncherScreen> CaptureScreenSource::screens() {
  const auto displays = capture_->displays();
  std::vector<LauncherScreen> out;
  if (displays.empty()) return out;
  const double firstHeight = displays.front()->frame.height;
  for (const auto& d : displays) {
    out.push_back(LauncherScreen{d->displayID, d->uuid, d->name, flipped(d->frame, firstHeight),
                                 flipped(d->visibleFrame, firstHeight), 1});
  }
  return out;
}

Point CaptureScreenSource::mouseLocation() {
  const auto pointer = capture_->pointerLocation();
  if (!pointer) return {};
  const auto displays = capture_->displays();
  const double height = displays.empty() ? 0.0 : displays.front()->frame.height;
  return {pointer->x, height - pointer->y};
}

}  // namespace quendix::launcher
