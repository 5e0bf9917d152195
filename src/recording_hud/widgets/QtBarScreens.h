#pragma once

#include <functional>
#include <vector>

#include "platform/screen_capture/CaptureDisplay.h"
#include "recording_hud/RecordingBarController.h"

class QScreen;

namespace quendix::hud {

// The desktop's screens for the bar: frames from Qt, display ids from the
// capture side's displays (matched by frame), a display's UUID from its
// output name and serial number; the pointer from Qt and its left button
// from the X server.
class QtBarScreens final : public BarScreens {
 public:
  using Displays = std::function<std::vector<CaptureDisplay>()>;
  explicit QtBarScreens(Displays displays);

  std::vector<BarScreen> screens() const override;
  Point pointerLocation() const override;
  bool isLeftButtonDown() const override;

  // "HDMI-1", or "HDMI-1/serial" when the monitor reports one.
  static std::string displayUUID(const QScreen& screen);

 private:
  Displays displays_;
};

}  // namespace quendix::hud
