#pragma once

#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Task.h"
#include "support/WaitUntil.h"

namespace quendix::test {

// How a test window presents itself to the window manager.
struct XWindowOptions {
  std::string title = "Quendix capture test";
  std::string wmClassInstance = "quendix-test";
  std::string wmClass = "QuendixTest";
  // "_NET_WM_WINDOW_TYPE_DOCK" and the like; empty = normal.
  std::string windowType;
  bool overrideRedirect = false;
  // Off: the window names no process (_NET_WM_PID), as plain Xt programs'.
  bool namesProcess = true;
  // The process it names when not this one: another program's claim.
  pid_t claimedPid = 0;
};

// Windows on a test display (Xvfb with openbox), drawn in solid colours, for capture tests and
// benchmarks. One connection per instance; windows go away with it.
class XTestWindows {
 public:
  using Options = XWindowOptions;

  // `display` empty = $DISPLAY.
  explicit XTestWindows(const std::string& display = std::string()) {
    connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
      xcb_disconnect(connection_);
      connection_ = nullptr;
      return;
    }
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
  }
  ~XTestWindows() {
    stopAnimation();
    if (connection_) xcb_disconnect(connection_);
  }
  XTestWindows(const XTestWindows&) = delete;
  XTestWindows& operator=(const XTestWindows&) = delete;

  bool isConnected() const { return connection_ != nullptr; }
  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return screen_->root; }

  // Makes, maps and fills a window, and waits until it is viewable (and,
  // under a window manager, placed where asked).
  xcb_window_t create(int x, int y, int width, int height, std::uint32_t rgb,
                      const Options& options = Options()) {
    xcb_window_t w = xcb_generate_id(connection_);
    std::uint32_t values[3] = {rgb, options.overrideRedirect ? 1u : 0u,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, w, screen_->root,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    setText(w, "_NET_WM_NAME", "UTF8_STRING", options.title);
    setText(w, "WM_NAME", "STRING", options.title);
    std::string wmClass = options.wmClassInstance + '\0' + options.wmClass + '\0';
    setText(w, "WM_CLASS", "STRING", wmClass);
    if (options.namesProcess) {
      std::uint32_t pid =
          static_cast<std::uint32_t>(options.claimedPid > 0 ? options.claimedPid : ::getpid());
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"),
                          XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    if (!options.windowType.empty()) {
      xcb_atom_t type = atom(options.windowType);
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"),
                          XCB_ATOM_ATOM, 32, 1, &type);
    }
    // Ask the window manager to keep the requested position.
    std::uint32_t hints[18] = {0};
    hints[0] = 1 | 4 | 8;  // USPosition | PPosition | PSize
    hints[1] = static_cast<std::uint32_t>(x);
    hints[2] = static_cast<std::uint32_t>(y);
    hints[3] = static_cast<std::uint32_t>(width);
    hints[4] = static_cast<std::uint32_t>(height);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(connection_, w);
    xcb_flush(connection_);
    waitViewable(w);
    if (!options.overrideRedirect) waitFramed(w, width, height);
    moveTo(w, x, y);
    fill(w, rgb);
    windows_.push_back(w);
    return w;
  }

  // Places the client area's top left at (x, y) on the root.
  void moveTo(xcb_window_t w, int x, int y) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      auto [cx, cy] = rootPosition(w);
      if (cx == x && cy == y) return;
      std::uint32_t pos[2] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
      xcb_configure_window(connection_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, pos);
      xcb_flush(connection_);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The client area's top left in root coordinates.
  std::pair<int, int> rootPosition(xcb_window_t w) {
    auto* r = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, w, screen_->root, 0, 0), nullptr);
    std::pair<int, int> p{-1, -1};
    if (r) {
      p = {r->dst_x, r->dst_y};
      std::free(r);
    }
    return p;
  }

  void fill(xcb_window_t w, std::uint32_t rgb, int x = 0, int y = 0, int width = 10000,
            int height = 10000) {
    xcb_gcontext_t gc = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc, w, XCB_GC_FOREGROUND, &rgb);
    xcb_rectangle_t r{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    xcb_poly_fill_rectangle(connection_, w, gc, 1, &r);
    xcb_free_gc(connection_, gc);
    sync();
  }

  // Asks the window manager to minimise the window (ICCCM iconic state).
  void minimize(xcb_window_t w) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = atom("WM_CHANGE_STATE");
    ev.data.data32[0] = 3;  // IconicState
    xcb_send_event(connection_, 0, screen_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    sync();
    test::waitUntil([&] { return !viewable(w); }, std::chrono::seconds(2));
  }

  void destroy(xcb_window_t w) {
    xcb_destroy_window(connection_, w);
    std::erase(windows_, w);
    sync();
  }

  void warpPointer(int x, int y) {
    xcb_warp_pointer(connection_, XCB_NONE, screen_->root, 0, 0, 0, 0, static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y));
    sync();
  }

  // Redraws a moving bar in `w` about 60 times a second until stopped.
  void animate(xcb_window_t w, int width, int height) {
    stopAnimation();
    running_ = std::make_shared<std::atomic<bool>>(true);
    auto running = running_;
    xcb_connection_t* c = connection_;
    animation_ = Task<>::detached([c, w, width, height, running](std::stop_token stop) {
      xcb_gcontext_t gc = xcb_generate_id(c);
      std::uint32_t black = 0;
      xcb_create_gc(c, gc, w, XCB_GC_FOREGROUND, &black);
      for (int frame = 0; running->load() && !stop.stop_requested(); ++frame) {
        std::uint32_t colour = 0x203040u + static_cast<std::uint32_t>(frame * 0x010305 % 0xffffff);
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
        xcb_rectangle_t r{0, 0, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height)};
        xcb_poly_fill_rectangle(c, w, gc, 1, &r);
        std::uint32_t white = 0xffffff;
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &white);
        xcb_rectangle_t bar{static_cast<std::int16_t>(frame * 7 % std::max(1, width - 40)), 0, 40,
                            static_cast<std::uint16_t>(height)};
        xcb_poly_fill_rectangle(c, w, gc, 1, &bar);
        xcb_flush(c);
        Task<>::sleep(std::chrono::microseconds(16'667), stop);
      }
      xcb_free_gc(c, gc);
      xcb_flush(c);
    });
  }
  void stopAnimation() {
    if (running_) running_->store(false);
    if (animation_) {
      animation_->cancel();
      animation_->value();
      animation_.reset();
    }
  }

  // Waits until the server has handled every request sent so far.
  void sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  // Sets a property of 32-bit cardinals (icons, opacity).
  void setCardinals(xcb_window_t w, const std::string& property,
                    const std::vector<std::uint32_t>& values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, atom(property), XCB_ATOM_CARDINAL,
                        32, static_cast<std::uint32_t>(values.size()), values.data());
    sync();
  }

 private:
  xcb_atom_t atom(const std::string& name) {
    auto* r = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
  }
  void setText(xcb_window_t w, const std::string& property, const std::string& type,
               const std::string& text) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, w, atom(property), atom(type), 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
  }
  // Under a window manager: until the window sits in a frame that holds it
  // whole (the manager first makes a small frame and grows it after the map).
  void waitFramed(xcb_window_t w, int width, int height) {
    for (int attempt = 0; attempt < 250; ++attempt) {
      auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, w), nullptr);
      xcb_window_t parent = tree ? tree->parent : screen_->root;
      std::free(tree);
      if (parent != screen_->root) {
        // The frame is the root's child above the window.
        xcb_window_t frame = parent;
        for (int depth = 0; depth < 8; ++depth) {
          auto* up = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, frame), nullptr);
          xcb_window_t next = up ? up->parent : screen_->root;
          std::free(up);
          if (next == screen_->root || next == XCB_WINDOW_NONE) break;
          frame = next;
        }
        auto* g =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, frame), nullptr);
        bool holds = g && g->width >= width && g->height >= height;
        std::free(g);
        if (holds) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void waitViewable(xcb_window_t w) {
    test::waitUntil([&] { return viewable(w); }, std::chrono::seconds(2));
  }

  bool viewable(xcb_window_t w) {
    auto* a = xcb_get_window_attributes_reply(connection_,
                                              xcb_get_window_attributes(connection_, w), nullptr);
    const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return shown;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::vector<xcb_window_t> windows_;
  std::optional<Task<>> animation_;
  std::shared_ptr<std::atomic<bool>> running_;
};

}  // namespace quendix::test
