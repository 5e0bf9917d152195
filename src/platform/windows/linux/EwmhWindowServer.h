#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/windows/WindowServer.h"
#include "platform/x11/EwmhConnection.h"

namespace quendix {

// The window server of an X display, through EWMH: the window manager's
// client list, frame extents, active window and full-screen state, and its
// move-resize, activation and state requests. On a bare display (no window
// manager) the top-level windows are the root's children, and windows are
// moved, resized, raised and focused with plain configure and focus
// requests.
//
// Positions and sizes are the outer ones, frame included; a size request
// asks for the client size that gives that outer size. Window-server
// coordinates are the root window's; the screens (RandR monitors, the
// primary first, visible areas from _NET_WORKAREA) are flipped with the
// primary's height.
//
// Threads: every member takes the one connection's lock; the connection is
// made on first use and made again after the display went away.
class EwmhWindowServer final : public WindowServer {
 public:
  // `display` empty: $DISPLAY.
  explicit EwmhWindowServer(std::string display = {});
  ~EwmhWindowServer() override;
  EwmhWindowServer(const EwmhWindowServer&) = delete;
  EwmhWindowServer& operator=(const EwmhWindowServer&) = delete;

  std::optional<std::vector<WindowListEntry>> onScreenWindows() override;
  std::optional<std::vector<WindowListEntry>> windowIncluding(std::uint32_t number) override;
  std::vector<WindowScreen> screens() override;
  bool isApplicationRunning(pid_t pid) override;
  bool isApplicationActive(pid_t pid) override;
  bool activateApplication(pid_t pid, ActivationOptions options) override;
  bool canControlWindows() override;
  std::optional<std::vector<WindowElement>> applicationWindows(pid_t pid) override;
  std::optional<std::string> elementTitle(WindowElement element) override;
  std::optional<WindowPoint> elementPosition(WindowElement element) override;
  std::optional<Size> elementSize(WindowElement element) override;
  std::optional<bool> elementFullScreen(WindowElement element) override;
  ElementResult setElementPosition(WindowElement element, WindowPoint position) override;
  ElementResult setElementSize(WindowElement element, Size size) override;
  ElementResult setElementFullScreen(WindowElement element, bool fullScreen) override;
  ElementResult setElementMain(WindowElement element) override;
  ElementResult setElementFocused(WindowElement element) override;
  ElementResult raiseElement(WindowElement element) override;

 private:
  struct Described {
    WindowListEntry entry;
    bool viewable = false;
    bool desktopOrPanel = false;
  };

  // Precondition for all below: mutex_ held and x_ connected.
  bool supports(const std::string& hint);
  std::optional<Described> describe(xcb_window_t window);
  bool exists(xcb_window_t window);
  void sendToRoot(xcb_window_t window, const std::string& type, std::uint32_t d0,
                  std::uint32_t d1 = 0, std::uint32_t d2 = 0, std::uint32_t d3 = 0,
                  std::uint32_t d4 = 0);
  void sync();

  std::mutex mutex_;
  x11::EwmhConnection x_;
};

}  // namespace quendix
