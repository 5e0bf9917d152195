#pragma once

#include <xcb/xcb.h>

#include <map>
#include <mutex>
#include <string>

#include "launcher/OnScreenWindows.h"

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
  xcb_connection_t* connection();
  xcb_atom_t atom(const std::string& name);
  std::vector<std::uint32_t> cardinals(xcb_window_t window, const std::string& property,
                                       std::uint32_t maxLongs = 4096);
  std::optional<std::string> text(xcb_window_t window, const std::string& property);
  bool hasWindowManager();
  std::vector<xcb_window_t> clients(bool managed);
  std::optional<pid_t> clientPID(xcb_window_t window);
  std::vector<Rect> screenFrames();
  std::vector<Client> readClients();
  // The last snapshot's clients, read afresh when there was none.
  const std::vector<Client>& knownClients();

  std::mutex mutex_;
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::map<std::string, xcb_atom_t> atoms_;
  // The clients of the last snapshot: the questions about an application
  // that follow a listing are answered from it, not from a second walk.
  std::vector<Client> lastClients_;
  std::optional<std::uint8_t> resOpcode_;
  bool resChecked_ = false;
};

}  // namespace quendix::launcher
