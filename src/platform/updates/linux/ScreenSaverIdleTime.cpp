#include "platform/updates/linux/ScreenSaverIdleTime.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/x11/XcbConnect.h"

namespace quendix {

struct ScreenSaverIdleTime::Connection {
  xcb_connection_t* xcb = nullptr;
  xcb_window_t root = XCB_NONE;
  bool usable = false;

  Connection() {
    int screenNumber = 0;
    xcb = x11::connect(nullptr, &screenNumber);
    if (xcb == nullptr || xcb_connection_has_error(xcb)) return;
    const auto* extension = xcb_get_extension_data(xcb, &xcb_screensaver_id);
    if (extension == nullptr || !extension->present) return;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) return;
    root = it.data->root;
    usable = true;
  }
  ~Connection() {
    if (xcb != nullptr) xcb_disconnect(xcb);
  }
};

ScreenSaverIdleTime::ScreenSaverIdleTime() = default;
ScreenSaverIdleTime::~ScreenSaverIdleTime() = default;

double ScreenSaverIdleTime::secondsSinceLastInput() {
  if (!connection_) connection_ = std::make_unique<Connection>();
  if (!connection_->usable) return 0;
  xcb_connection_t* xcb = connection_->xcb;
  std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> reply(
      xcb_screensaver_query_info_reply(xcb, xcb_screensaver_query_info(xcb, connection_->root),
                                       nullptr),
      &std::free);
  if (!reply) {
    // The server went away: try a new connection next time.
    if (xcb_connection_has_error(xcb)) connection_.reset();
    return 0;
  }
  return reply->ms_since_user_input / 1000.0;
}

}  // namespace quendix
