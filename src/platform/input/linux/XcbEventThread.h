#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quendix::x11input {

// A connection of its own to the X server and the thread that reads its
// packets, one at a time, until destruction. The handler runs on that thread.
// The destructor wakes the thread and waits for it, then closes the
// connection; when it runs on that very thread (the handler dropped the last
// owner), the thread ends after the handler returns and closes it itself.
class XcbEventThread {
 public:
  using Handler = std::function<void(xcb_connection_t*, const xcb_generic_event_t&)>;
  // The next packet that has come or can be read without waiting, owned by
  // the caller from here on (freed with free()), or null. Events by
  // default; a request answered by a stream of replies takes those instead,
  // each handed over as its leading header.
  using Next = std::function<xcb_generic_event_t*(xcb_connection_t*)>;

  // Precondition: `connection` is open and without error; it is owned from
  // here on.
  XcbEventThread(std::string name, xcb_connection_t* connection, Handler handler,
                 Next next = nullptr);
  ~XcbEventThread();
  XcbEventThread(const XcbEventThread&) = delete;
  XcbEventThread& operator=(const XcbEventThread&) = delete;

 private:
  struct State;
  static void run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace quendix::x11input
