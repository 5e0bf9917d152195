#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "support/WaitUntil.h"

namespace quendix::test {

// Another X client of a test's display (see PrivateXDisplay): it grabs
// keys, owns a focused window and tells whether a key press reached it; and
// it types through xdotool as the user would.
class XTestClient {
 public:
  explicit XTestClient(std::string display) : display_(std::move(display)) {
    connection_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    symbols_ = xcb_key_symbols_alloc(connection_);
  }
  ~XTestClient() {
    if (symbols_) xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
  }
  XTestClient(const XTestClient&) = delete;
  XTestClient& operator=(const XTestClient&) = delete;

  bool connected() const { return !xcb_connection_has_error(connection_); }

  xcb_keycode_t keycode(std::uint32_t keysym) const {
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
        xcb_key_symbols_get_keycode(symbols_, keysym), &std::free);
    return codes ? codes.get()[0] : 0;
  }

  // Grabs on the root as another program would; answers whether granted.
  bool grabKey(std::uint32_t keysym, std::uint16_t modifiers) {
    const auto cookie = xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode(keysym),
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection_, cookie), &std::free);
    return !error;
  }
  // Returns once the server has released it: other connections' requests
  // may otherwise overtake the release.
  void ungrabKey(std::uint32_t keysym, std::uint16_t modifiers) {
    xcb_ungrab_key(connection_, keycode(keysym), root_, modifiers);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  // Maps a window that takes key presses and gives it the keyboard.
  bool showFocusedWindow() {
    window_ = xcb_generate_id(connection_);
    const auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const std::uint32_t values[] = {XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 100, 100, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
    bool mapped = false;
    waitUntil([&] {
      while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) mapped = true;
        std::free(e);
      }
      return mapped;
    });
    return mapped && waitUntil([&] {
             xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_,
                                 XCB_CURRENT_TIME);
             std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
                 xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr),
                 &std::free);
             return reply && reply->focus == window_;
           });
  }

  // Whether a press of the key reaches the focused window within the time.
  bool windowReceivesPress(std::uint32_t keysym,
                           std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
    const xcb_keycode_t wanted = keycode(keysym);
    bool seen = false;
    waitUntil(
        [&] {
          while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS &&
                reinterpret_cast<xcb_key_press_event_t*>(e)->detail == wanted) {
              seen = true;
            }
            std::free(e);
          }
          return seen;
        },
        timeout);
    return seen;
  }

  // The lock and modifier bits the server holds now.
  std::uint16_t modifierState() const {
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr),
        &std::free);
    return reply ? reply->mask : 0;
  }

  bool xdotool(const std::string& arguments) const {
    return std::system(("DISPLAY=" + display_ + " xdotool " + arguments).c_str()) == 0;
  }

 private:
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t window_ = 0;
  xcb_key_symbols_t* symbols_ = nullptr;
};

}  // namespace quendix::test
