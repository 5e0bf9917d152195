#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Geometry.h"

namespace quendix {

// One display (monitor) that can be captured.
//
// `displayID` is stable while the display stays connected (on X11 the RandR
// output's id, or 1 for a screen without RandR outputs). `frame` is the
// display's place in global coordinates, in points; `pixelWidth` and
// `pixelHeight` its current mode in pixels (equal to the frame's size on
// X11, where a point is a pixel).
class CaptureDisplay {
 public:
  std::uint32_t displayID = 0;
  Rect frame;
  int pixelWidth = 0;
  int pixelHeight = 0;
  // The primary display (the one the desktop's panels and menus use).
  bool isPrimary = false;
  // What the user knows the display by: its output's name ("HDMI-1"), else
  // its monitor's.
  std::string name;
  // Stays the same across reconnections and ports, where `displayID` may
  // not: derived from the monitor's EDID, else its name.
  std::optional<std::string> uuid;
  // The frame without the desktop's panels (_NET_WORKAREA).
  Rect visibleFrame;
};

}  // namespace quendix
