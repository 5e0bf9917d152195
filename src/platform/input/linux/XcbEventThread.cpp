#include "platform/input/linux/XcbEventThread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quendix::x11input {

XcbEventThread::XcbEventThread(std::string name, xcb_connection_t* connection, Handler handler)
    : name_(std::move(name)),
      connection_(connection),
      handler_(std::move(handler)),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::thread([this] { run(); });
}

XcbEventThread::~XcbEventThread() {
  const std::uint64_t one = 1;
  if (wakeFd_ >= 0) {
    [[maybe_unused]] const ssize_t n = write(wakeFd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
  xcb_disconnect(connection_);
}

void XcbEventThread::run() {
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  const int xFd = xcb_get_file_descriptor(connection_);
  for (;;) {
    // Events already read off the socket by a reply are waiting in XCB's
    // queue; poll() would not see them.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      handler_(connection_, *event);
    }
    if (xcb_connection_has_error(connection_)) return;
    pollfd fds[2] = {{xFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) return;
  }
}

}  // namespace quendix::x11input
