// Draws what the screen-recording benchmark records, in a process of its own
// so that its cost counts against neither recorder:
//   screen_bench_content moving <patterns.bgr0> <count>
//       full screen: a stack of test patterns scrolling at 60 frames a
//       second, every frame put through MIT-SHM
//   screen_bench_content small <patterns.bgr0> <count>
//       the first pattern still on the full screen, and over it an 800x480
//       terminal-like area that scrolls a line of text blocks 10 times a second
//   screen_bench_content still <patterns.bgr0> <count>
//       the first pattern, never changing
//   screen_bench_content load
//       keeps one core busy (the parallel load)
// Patterns are 1920x1080 BGR0 pictures, one after the other.

#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kRowBytes = kWidth * 4;

struct Screen {
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  xcb_shm_seg_t seg = 0;
  std::uint8_t* shm = nullptr;
};

xcb_window_t makeWindow(Screen& s, int x, int y, int w, int h, std::uint32_t colour) {
  xcb_window_t win = xcb_generate_id(s.c);
  std::uint32_t values[2] = {colour, 1};
  xcb_create_window(s.c, XCB_COPY_FROM_PARENT, win, s.screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
                    static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    s.screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(s.c, win);
  return win;
}

bool open(Screen& s) {
  s.c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(s.c)) return false;
  s.screen = xcb_setup_roots_iterator(xcb_get_setup(s.c)).data;
  s.window = makeWindow(s, 0, 0, kWidth, kHeight, 0);
  s.gc = xcb_generate_id(s.c);
  xcb_create_gc(s.c, s.gc, s.window, 0, nullptr);
  int id = shmget(IPC_PRIVATE, kRowBytes * kHeight, IPC_CREAT | 0600);
  if (id < 0) return false;
  s.shm = static_cast<std::uint8_t*>(shmat(id, nullptr, 0));
  s.seg = xcb_generate_id(s.c);
  xcb_shm_attach(s.c, s.seg, static_cast<std::uint32_t>(id), 0);
  free(xcb_get_input_focus_reply(s.c, xcb_get_input_focus(s.c), nullptr));
  shmctl(id, IPC_RMID, nullptr);
  return true;
}

// Puts the shared picture on the window and waits until the server read it.
void put(Screen& s, xcb_window_t target, int w, int h) {
  xcb_shm_put_image(s.c, target, s.gc, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                    0, 0, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0, 0,
                    s.screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s.seg, 0);
  free(xcb_get_input_focus_reply(s.c, xcb_get_input_focus(s.c), nullptr));
}

void sleepUntil(timespec& next, long stepNs) {
  next.tv_nsec += stepNs;
  while (next.tv_nsec >= 1'000'000'000) {
    next.tv_nsec -= 1'000'000'000;
    ++next.tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if (mode == "load") {
    volatile std::uint64_t x = 1;
    for (;;) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  if (argc < 4) return 2;
  const int count = std::atoi(argv[3]);
  std::vector<std::uint8_t> patterns(kRowBytes * kHeight * static_cast<std::size_t>(count));
  std::ifstream in(argv[2], std::ios::binary);
  in.read(reinterpret_cast<char*>(patterns.data()), static_cast<std::streamsize>(patterns.size()));
  if (!in) return 3;
  Screen s;
  if (!open(s)) return 4;
  std::memcpy(s.shm, patterns.data(), kRowBytes * kHeight);
  put(s, s.window, kWidth, kHeight);

  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  if (mode == "moving") {
    const std::size_t rows = static_cast<std::size_t>(kHeight) * count;
    for (std::size_t frame = 1;; ++frame) {
      const std::size_t top = frame * 12 % rows;  // 12 rows a frame: 720 a second
      const std::size_t first = std::min<std::size_t>(kHeight, rows - top);
      std::memcpy(s.shm, patterns.data() + top * kRowBytes, first * kRowBytes);
      if (first < kHeight) {
        std::memcpy(s.shm + first * kRowBytes, patterns.data(), (kHeight - first) * kRowBytes);
      }
      put(s, s.window, kWidth, kHeight);
      sleepUntil(next, 16'666'667);
    }
  }
  if (mode == "small") {
    constexpr int kW = 800, kH = 480, kLine = 16;
    xcb_window_t term = makeWindow(s, 560, 300, kW, kH, 0x101418);
    free(xcb_get_input_focus_reply(s.c, xcb_get_input_focus(s.c), nullptr));
    std::uint32_t seed = 12345;
    for (;;) {
      // Scroll one line up, then write a new line of "characters".
      xcb_copy_area(s.c, term, term, s.gc, 0, kLine, 0, 0, kW, kH - kLine);
      std::uint32_t bg = 0x101418;
      xcb_change_gc(s.c, s.gc, XCB_GC_FOREGROUND, &bg);
      xcb_rectangle_t line{0, kH - kLine, kW, kLine};
      xcb_poly_fill_rectangle(s.c, term, s.gc, 1, &line);
      std::vector<xcb_rectangle_t> glyphs;
      int x = 4;
      while (x < kW - 10) {
        seed = seed * 1103515245 + 12345;
        const int word = 1 + (seed >> 16) % 9;
        for (int i = 0; i < word && x < kW - 10; ++i, x += 8) {
          seed = seed * 1103515245 + 12345;
          glyphs.push_back({static_cast<std::int16_t>(x),
                            static_cast<std::int16_t>(kH - kLine + 3 + (seed >> 16) % 3), 6,
                            static_cast<std::uint16_t>(8 + (seed >> 20) % 4)});
        }
        x += 8;
      }
      std::uint32_t fg = 0xc0d0c0;
      xcb_change_gc(s.c, s.gc, XCB_GC_FOREGROUND, &fg);
      xcb_poly_fill_rectangle(s.c, term, s.gc, static_cast<std::uint32_t>(glyphs.size()),
                              glyphs.data());
      xcb_flush(s.c);
      sleepUntil(next, 100'000'000);
    }
  }
  for (;;) sleepUntil(next, 1'000'000'000);  // still
}
