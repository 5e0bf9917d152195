#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "platform/x11/XcbReply.h"

namespace quendix::x11 {

// A connection to an X display for those that read the desktop's windows
// through EWMH: made on first use, made again after the display went away,
// with its atoms cached and the properties the window manager keeps read.
//
// Threads: none of its own; its owner keeps it under one lock.
class EwmhConnection {
 public:
  // `display` empty: $DISPLAY.
  explicit EwmhConnection(std::string display = {});
  ~EwmhConnection();
  EwmhConnection(const EwmhConnection&) = delete;
  EwmhConnection& operator=(const EwmhConnection&) = delete;

  // The connection, made (again) when there is none or it broke; null when
  // the display cannot be reached.
  xcb_connection_t* connect();
  // How many connections were made: an owner that keeps what it read of
  // one drops it when this changes.
  std::uint64_t connections() const { return connections_; }

  // Precondition for all below: connect() gave a connection.
  xcb_connection_t* get() const { return connection_; }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }
  xcb_atom_t atom(const std::string& name);
  // A property's 32-bit values (windows, atoms, cardinals); empty when it is
  // not set or not of 32-bit values.
  std::vector<std::uint32_t> cardinals(xcb_window_t window, const std::string& property,
                                       std::uint32_t maxLongs = 4096,
                                       xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);
  // A property of 8-bit values as stored.
  std::optional<std::string> text(xcb_window_t window, const std::string& property);
  // _NET_WM_NAME, else WM_NAME.
  std::optional<std::string> title(xcb_window_t window);
  // The process that owns a window: its _NET_WM_PID, else, for programs
  // that name none (plain Xt ones), the local client pid the X server knows
  // (X-Resource); nothing for a remote client or without the extension.
  std::optional<pid_t> clientPid(xcb_window_t window);
  // Whether the window's _NET_WM_STATE lists `state`.
  bool hasState(xcb_window_t window, const std::string& state);
  // Whether a window manager runs (its check window names itself).
  bool hasWindowManager();
  // Top-level client windows, front to back: the manager's stacking list,
  // or on a bare display the root's children that are no popups.
  std::vector<xcb_window_t> clients();

  struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
  };
  // The frame the window manager put around a window (_NET_FRAME_EXTENTS).
  Extents frameExtents(xcb_window_t window);
  // A window's bounds in root coordinates, frame included.
  std::optional<Rect> outerBounds(xcb_window_t window);
  // The RandR monitors' frames in root coordinates, the primary first; empty
  // without RandR monitors.
  std::vector<Rect> monitorFrames();

 private:
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::uint64_t connections_ = 0;
  std::map<std::string, xcb_atom_t> atoms_;
};

}  // namespace quendix::x11
