#pragma once

#include <xcb/xcb.h>

#include <mutex>
#include <string>

#include "launcher/OnScreenWindows.h"
#include "platform/x11/EwmhConnection.h"

namespace quendix::launcher {

// The launcher's window list on an X display, from the window manager's
// client list (front to back) and each client's EWMH properties:
// - layer 0 for normal windows and dialogs that are not kept above; others
//   (docks, toolbars, splash screens, kept-above windows) get a layer above;
// - on screen: the window is viewable (a manager unmaps the windows of other
//   desktops and minimised ones); alpha from _NET_WM_WINDOW_OPACITY;
// - the owner from _NET_WM_PID, else the X-Resource extension's client pid;
//   the application's name and identifier from WM_CLASS's class;
// - minimised: _NET_WM_STATE_HIDDEN, readable whenever a manager runs;
// - every client can be captured, so all of them are the shareable ids.
// X has no hidden applications or accessory policy: every owner is regular
// and shown.
//
// Threads: any; the members share one connection under a lock.
class X11WindowListSource final : public WindowListSource {
 public:
  // `display` empty: $DISPLAY.
  explicit X11WindowListSource(std::string display = {});
  ~X11WindowListSource() override;
  X11WindowListSource(const X11WindowListSource&) = delete;
  X11WindowListSource& operator=(const X11WindowListSource&) = delete;

  WindowListSnapshot snapshot() override;
  std::optional<RunningApplication> runningApplication(pid_t pid) override;
  std::set<std::string> minimisedWindowTitles(pid_t pid) override;
  AppIcon applicationIcon(pid_t pid) override;

 private:
  struct Client {
    xcb_window_t window = 0;
    std::optional<pid_t> pid;
    std::optional<std::string> windowClass;
    std::optional<std::string> title;
    bool minimised = false;
  };

  // Precondition for all below: mutex_ held.
  // Connects x_ (again), dropping what was read of an earlier connection.
  bool connect();
  // Precondition for these: connect() succeeded.
  std::vector<Rect> screenFrames();
  std::vector<Client> readClients();
  // The last snapshot's clients, read afresh when there was none.
  const std::vector<Client>& knownClients();

  std::mutex mutex_;
  x11::EwmhConnection x_;
  std::uint64_t readOn_ = 0;  // x_.connections() when lastClients_ was read
  // The clients of the last snapshot: the questions about an application
  // that follow a listing are answered from it, not from a second walk.
  std::vector<Client> lastClients_;
};

}  // namespace quendix::launcher
