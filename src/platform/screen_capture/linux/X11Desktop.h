#pragma once

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen_capture/ShareableContent.h"
#include "platform/screen_capture/linux/XcbConnection.h"

namespace quendix::x11 {

// One child of the root window: a window manager's frame (or an unmanaged
// window) and the application window inside it.
struct TopLevel {
  xcb_window_t frame = XCB_WINDOW_NONE;   // the root's child
  xcb_window_t client = XCB_WINDOW_NONE;  // the application's window; `frame` when unmanaged
  Rect rect;                              // outer bounds, borders included
  bool viewable = false;
  bool overrideRedirect = false;
  bool inputOutput = true;
};

// Reads what the desktop shows: displays from RandR, windows from the
// root's children and their EWMH/ICCCM properties. Stateless; each call asks
// the server afresh and waits for its answers.
class X11Desktop {
 public:
  // The monitors (RandR 1.5), else the connected outputs with a mode, else
  // the whole screen as display 1 named "Display". The primary display
  // comes first.
  static std::vector<std::shared_ptr<CaptureDisplay>> displays(XcbConnection& x);
  // The root's children, bottom to top.
  static std::vector<TopLevel> topLevels(XcbConnection& x);
  static ShareableContent content(XcbConnection& x, bool excludingDesktopWindows,
                                  bool onScreenWindowsOnly);
  // A display's UUID text (8-4-4-4-12 upper-case hex) from its EDID bytes.
  static std::string uuidFromEDID(const std::string& edid);
  // Whether a window manager runs (it announces itself on the root, with a
  // check window that names itself).
  static bool isManaged(XcbConnection& x);
  // The application window of a top-level and its properties; nothing for
  // a window manager's own windows. The owning application is looked up in
  // (and added to) `apps`, keyed by process id and class.
  static std::shared_ptr<CaptureWindow> describe(
      XcbConnection& x, const TopLevel& topLevel, bool managed,
      std::map<std::string, std::shared_ptr<CaptureApplication>>& apps);
  // The root's child that holds `window` (itself when it is one).
  static xcb_window_t topLevelOf(XcbConnection& x, xcb_window_t window);
};

}  // namespace quendix::x11
