#pragma once

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/screen_capture/PrivateXDisplay.h"
#include "platform/screen_capture/XTestWindows.h"

namespace quendix::test {

// A private X display with openbox, input injected with xdotool, and a
// window that claims to belong to another process (this test's parent), so
// that the input system does not take it for the program's own.
class XInputTestDisplay {
 public:
  static constexpr int kScreenHeight = 1080;

  bool isRunning() const { return display_.isRunning() && windows_.isConnected(); }
  const std::string& name() const { return display_.name(); }

  // Runs `xdotool <arguments>` on the display; whether it succeeded.
  bool xdotool(const std::string& arguments) const {
    const std::string command = "DISPLAY=" + name() + " xdotool " + arguments;
    return std::system(command.c_str()) == 0;
  }

  // A mapped, framed window at (x, y) top-left, owned by the parent process.
  xcb_window_t otherApplicationWindow(int x, int y, int width, int height) {
    XWindowOptions options;
    options.wmClassInstance = "other-app";
    options.wmClass = "OtherApp";
    xcb_window_t w = windows_.create(x, y, width, height, 0x3366cc, options);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getppid());
    xcb_connection_t* c = windows_.connection();
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (atom) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
      std::free(atom);
    }
    windows_.sync();
    return w;
  }

  XTestWindows& windows() { return windows_; }

 private:
  PrivateXDisplay display_;
  XTestWindows windows_{display_.name()};
};

}  // namespace quendix::test
