#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Geometry.h"

namespace quendix::launcher {

// One connected screen. `frame` is in screen coordinates (origin bottom left
// of the first screen, y up). `displayUUID` stays the same across
// reconnections (from the monitor's EDID, else its output name).
struct LauncherScreen {
  std::uint32_t displayID = 0;
  std::optional<std::string> displayUUID;
  std::string name;
  BottomLeftOriginRect frame;
  // The frame without the desktop's panels.
  BottomLeftOriginRect visibleFrame;
  // Pixels per point.
  double scale = 1;

  bool operator==(const LauncherScreen&) const = default;
};

// The screens and the pointer. Backends: the screen capture's in the
// program, a table in tests. Main thread.
class ScreenSource {
 public:
  virtual ~ScreenSource() = default;
  // Connected screens, the primary first.
  virtual std::vector<LauncherScreen> screens() = 0;
  // The pointer, screen coordinates.
  virtual Point mouseLocation() = 0;
};

std::optional<LauncherScreen> screenForDisplayID(ScreenSource& source, std::uint32_t displayID);
// The screen holding the pointer (its top and right edges excluded), else
// the primary screen, else nothing.
std::optional<LauncherScreen> screenUnderMouse(ScreenSource& source);
std::optional<std::string> displayUUID(ScreenSource& source, std::uint32_t displayID);
std::optional<LauncherScreen> screenForDisplayUUID(ScreenSource& source, const std::string& uuid);

// Between window-server and screen coordinates, against the first screen's
// height (0 without screens). Each is the other's inverse.
BottomLeftOriginRect flipScreenRect(const std::vector<LauncherScreen>& screens, const Rect& rect);
Rect flipScreenRect(const std::vector<LauncherScreen>& screens, const BottomLeftOriginRect& rect);

// Bytes free for the user on the volume of the temporary folder; nothing when
// it cannot be read. Any thread.
std::optional<std::int64_t> freeDiskSpace();

}  // namespace quendix::launcher
