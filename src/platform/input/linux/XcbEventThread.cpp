#include "platform/input/linux/XcbEventThread.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace quendix::x11input {

struct XcbEventThread::State {
  std::string name;
  xcb_connection_t* connection = nullptr;
  Handler handler;
  Next next;
  int wakeFd = -1;
  std::atomic<bool> stopping{false};

  ~State() {
    if (wakeFd >= 0) close(wakeFd);
    xcb_disconnect(connection);
  }
};

XcbEventThread::XcbEventThread(std::string name, xcb_connection_t* connection, Handler handler,
                               Next next)
    : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  state_->connection = connection;
  state_->handler = std::move(handler);
  state_->next = next ? std::move(next) : Next(&xcb_poll_for_event);
  state_->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([state = state_] { run(state); });
}

XcbEventThread::~XcbEventThread() {
  state_->stopping.store(true);
  const std::uint64_t one = 1;
  if (state_->wakeFd >= 0) {
    [[maybe_unused]] const ssize_t n = write(state_->wakeFd, &one, sizeof one);
  }
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // the thread holds the state and closes it on its way out
  } else if (thread_.joinable()) {
    thread_.join();
  }
}

void XcbEventThread::run(const std::shared_ptr<State>& state) {
  pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
  xcb_connection_t* c = state->connection;
  const int xFd = xcb_get_file_descriptor(c);
  while (!state->stopping.load()) {
    // Packets already read off the socket wait in XCB's queues, where
    // poll() cannot see them.
    while (xcb_generic_event_t* raw = state->next(c)) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
      state->handler(c, *event);
      if (state->stopping.load()) return;
    }
    if (xcb_connection_has_error(c)) return;
    pollfd fds[2] = {{xFd, POLLIN, 0}, {state->wakeFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) return;
  }
}

}  // namespace quendix::x11input
