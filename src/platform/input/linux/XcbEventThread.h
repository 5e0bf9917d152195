#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <thread>

namespace quendix::x11input {

// A connection of its own to the X server and the thread that reads its
// events, one at a time, until destruction. The handler runs on that thread;
// the destructor wakes it, waits for it and closes the connection.
class XcbEventThread {
 public:
  using Handler = std::function<void(xcb_connection_t*, const xcb_generic_event_t&)>;

  // Precondition: `connection` is open and without error; it is owned from
  XcbEventThread(std::string name, xcb_connection_t* connection, Handler handler);
  ~XcbEventThread();
  XcbEventThread(const XcbEventThread&) = delete;
  XcbEventThread& operator=(const XcbEventThread&) = delete;

 private:
  void run();

  std::string name_;
  xcb_connection_t* connection_;
  Handler handler_;
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace quendix::x11input
