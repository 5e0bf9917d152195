#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Clock.h"

namespace quendix::test {

// A clock on screen: a 1000x40 window whose upper bar is as many pixels long
// as the milliseconds of the host clock's current second, and whose lower
// bar as long as its seconds (modulo 1000), redrawn every 2 ms. By default
// at the top left of the root, above every window; or inside `parent`, so
// that a capture of that window alone sees it. A picture of it shows a time
// that stood on screen until the next one drawn (`standsUntil`): a busy
// machine may draw late, and the picture is then older than the moment it
// was taken, through no fault of the recorder.
class ScreenClock {
 public:
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 40;
  static constexpr int kMillisRow = 10;
  static constexpr int kSecondsRow = 30;
  // Read to within this (ms), at full size.
  static constexpr long kReadingMs = 2;

  explicit ScreenClock(const std::string& displayName, xcb_window_t parent = XCB_NONE, int x = 0,
                       int y = 0) {
    c_ = xcb_connect(displayName.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const std::uint32_t values[] = {screen->black_pixel, parent == XCB_NONE ? 1u : 0u};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, parent == XCB_NONE ? screen->root : parent,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kWidth, kHeight,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    white_ = xcb_generate_id(c_);
    black_ = xcb_generate_id(c_);
    xcb_create_gc(c_, white_, window_, XCB_GC_FOREGROUND, &screen->white_pixel);
    xcb_create_gc(c_, black_, window_, XCB_GC_FOREGROUND, &screen->black_pixel);
    xcb_map_window(c_, window_);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    thread_ = std::thread([this] { run(); });
  }
  ~ScreenClock() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    xcb_disconnect(c_);
  }
  ScreenClock(const ScreenClock&) = delete;
  ScreenClock& operator=(const ScreenClock&) = delete;

  // The host time (ms, modulo 1000 s) that a row pair of a picture shows;
  // `scale`: the picture's pixels per screen pixel.
  static long shown(const std::vector<std::uint8_t>& millisRow,
                    const std::vector<std::uint8_t>& secondsRow, double scale = 1) {
    auto length = [scale](const std::vector<std::uint8_t>& row) {
      long n = 0;
      for (std::uint8_t luma : row) n += luma > 128 ? 1 : 0;
      return std::lround(double(n) / scale);
    };
    return length(secondsRow) * 1000 + length(millisRow);
  }
  static long hostMillis(double hostSeconds) {
    return std::lround(std::fmod(hostSeconds, 1000.0) * 1000);
  }
  // Until when the screen may have shown the time a picture shows (read to
  // within `reading` ms): until the drawing of the next time was done. A
  // busy machine may hold the clock between reading the time and drawing
  // it, so that is not the time the next one shows.
  long standsUntil(long shownMs, long reading = kReadingMs) const {
    std::lock_guard lock(mutex_);
    auto it = std::upper_bound(drawn_.begin(), drawn_.end(), shownMs + reading,
                               [](long ms, const Drawing& d) { return ms < d.shows; });
    return it == drawn_.end() ? shownMs + reading : it->doneBy;
  }
  // Whether a drawing of the clock was done in [fromMs, toMs) (host ms as
  // hostMillis gives them): the screen changed then.
  bool drewBetween(long fromMs, long toMs) const {
    std::lock_guard lock(mutex_);
    auto it = std::lower_bound(drawn_.begin(), drawn_.end(), fromMs,
                               [](const Drawing& d, long ms) { return d.doneBy < ms; });
    return it != drawn_.end() && it->doneBy < toMs;
  }

 private:
  void run() {
    while (!stop_) {
      const long ms = hostMillis(Clock::current().hostTimeSeconds());
      const auto millis = static_cast<std::uint16_t>(ms % 1000);
      const auto seconds = static_cast<std::uint16_t>((ms / 1000) % 1000);
      auto bar = [&](std::int16_t y, std::uint16_t length) {
        xcb_rectangle_t on{0, y, length, kHeight / 2};
        xcb_rectangle_t off{static_cast<std::int16_t>(length), y,
                            static_cast<std::uint16_t>(kWidth - length), kHeight / 2};
        if (length > 0) xcb_poly_fill_rectangle(c_, window_, white_, 1, &on);
        if (length < kWidth) xcb_poly_fill_rectangle(c_, window_, black_, 1, &off);
      };
      // Seconds first: a grab between the two bars at a new second then
      // reads a later time, never an earlier one.
      bar(kHeight / 2, seconds);
      bar(0, millis);
      std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // drawn
      const long done = hostMillis(Clock::current().hostTimeSeconds());
      {
        std::lock_guard lock(mutex_);
        drawn_.push_back({ms, done});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = 0;
  xcb_gcontext_t white_ = 0, black_ = 0;
  std::atomic<bool> stop_{false};
  // Each time drawn, and when the server had drawn it (host ms).
  struct Drawing {
    long shows;
    long doneBy;
  };
  mutable std::mutex mutex_;
  std::vector<Drawing> drawn_;
  std::thread thread_;
};

}  // namespace quendix::test
