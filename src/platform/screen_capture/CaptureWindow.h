#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Geometry.h"
#include "platform/screen_capture/CaptureApplication.h"

namespace quendix {

// One top-level window as the capture layer sees it.
//
// `windowID` is the X11 window id of the application's window (not of the
// window manager's frame around it); `frame` its outer bounds in global
// coordinates, frame decorations included. `title` is absent when the
// window has none. `isOnScreen` is true while it is mapped and viewable.
class CaptureWindow {
 public:
  // What the window is to the desktop (from _NET_WM_WINDOW_TYPE).
  enum class Role {
    normal,
    // The desktop itself: the window that draws the background and the
    // desktop icons.
    desktop,
    // A panel or dock along a screen edge (the desktop's menu bar).
    dock,
    // Menus, tool tips, notifications and other transient popups.
    popup,
    // Utility windows, tool bars and splash screens: beside an
    // application's own windows, never one of them.
    accessory,
  };

  std::uint32_t windowID = 0;
  Rect frame;
  std::optional<std::string> title;
  std::shared_ptr<CaptureApplication> owningApplication;
  bool isOnScreen = false;
  Role role = Role::normal;
  // The window and the decorations its manager draws around it
  // (_NET_FRAME_EXTENTS), without the invisible margins some managers' frames
  // have, as the user sees it; nothing when it could not be read.
  std::optional<Rect> decoratedFrame;
  // Minimised (_NET_WM_STATE_HIDDEN), and kept above others
  // (_NET_WM_STATE_ABOVE); both only ever set by a window manager.
  bool isMinimised = false;
  bool isKeptAbove = false;
  // _NET_WM_WINDOW_OPACITY, 0 to 1; nothing when the window sets none.
  std::optional<double> opacity;
};

}  // namespace quendix
