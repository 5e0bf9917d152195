#include "platform/x11/XcbConnect.h"

#include <mutex>

namespace quendix::x11 {

xcb_connection_t* connect(const char* display, int* screen) {
  static std::mutex connecting;
  std::lock_guard lock(connecting);
  return xcb_connect(display, screen);
}

}  // namespace quendix::x11
