#pragma once

#include <xcb/xcb.h>

#include <mutex>
#include <string>

#include "launcher/LauncherScreens.h"
#include "platform/x11/EwmhConnection.h"

namespace quendix::launcher {

// The screens of an X display from RandR monitors, the primary first, with
// the ids the screen capture uses (a monitor's first output, else its name
// atom). A screen's UUID is derived from its monitor's EDID, which stays the
// same across reconnections and ports; without an EDID, the output's name.
// Visible frames leave out the desktop's panels (_NET_WORKAREA). Frames are
// flipped into screen coordinates against the primary's height.
//
// Threads: any; one connection under a lock.
class X11ScreenSource final : public ScreenSource {
 public:
  // `display` empty: $DISPLAY.
  explicit X11ScreenSource(std::string display = {});
  ~X11ScreenSource() override;
  X11ScreenSource(const X11ScreenSource&) = delete;
  X11ScreenSource& operator=(const X11ScreenSource&) = delete;

  std::vector<LauncherScreen> screens() override;
  Point mouseLocation() override;

  // A UUID text (8-4-4-4-12 upper-case hex) computed from EDID bytes.
  static std::string uuidFromEDID(const std::string& edid);

 private:
  // Precondition: mutex_ held.
  std::vector<LauncherScreen> readScreens();

  std::mutex mutex_;
  x11::EwmhConnection x_;
};

}  // namespace quendix::launcher
