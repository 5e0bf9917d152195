#pragma once

#include <fcntl.h>
#include <pulse/simple.h>
#include <unistd.h>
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
#include <utility>
#include <vector>

#include "foundation/Clock.h"

namespace quendix::test {

// A stimulus for timing tests: every second a short tone burst goes into
// PulseAudio's default sink (burst k at 600 + 200·k Hz) and, at the moment
// the sink plays its first sample, a white square flashes in a black window
// of its own. Each burst is logged on the host clock. The tone leaves in
// 10 ms blocks through a short playback buffer whose latency is asked before
// each burst, so the logged time is when the burst is heard, not when it
// was written.
//
//   ToneFlashStimulus stimulus;
//   stimulus.start(4);
//   stimulus.waitUntilDone();
//
// A test that must have its window on screen before the recording starts,
// and the flashes only after, calls open() and play() in place of start().
//   for (auto& b : stimulus.bursts()) ...
//
// While the square is white, a bar in its clock strip (rows kStripTop to
// kStripTop + kStripHeight) grows from its left edge across the whole square
// over the flash, redrawn every 2 ms: a picture taken during a flash shows
// when it was taken (flashHostTime + bar / kSquare · flash length).
class ToneFlashStimulus {
 public:
  static constexpr int kRate = 48'000;
  static constexpr double kBurstSeconds = 0.1;
  static constexpr double kPeriodSeconds = 1.0;
  static constexpr double kFlashSeconds = 0.2;
  static constexpr int kSquare = 200;  // at (kSquare, kSquare), kSquare wide
  static constexpr int kStripTop = 150;
  static constexpr int kStripHeight = 40;

  struct Burst {
    int number = 0;
    double frequency = 0;
    double soundHostTime = 0;  // when the sink plays its first sample
    double flashHostTime = 0;  // when the square was drawn
  };

  static double frequencyOf(int number) { return 600.0 + 200.0 * number; }

  ~ToneFlashStimulus() {
    stop_ = true;
    waitUntilDone();
    if (microphone_.joinable()) microphone_.join();
    if (playback_) pa_simple_free(playback_);
    if (x_) xcb_disconnect(x_);
  }

  // Opens the window (on `displayName`, else $DISPLAY) and the playback
  // stream and plays `count` bursts, the first `leadSeconds` from now. False
  // when either could not be opened.
  bool start(int count, double leadSeconds = 1.0, const char* displayName = nullptr) {
    if (!open(displayName)) return false;
    play(count, leadSeconds);
    return true;
  }

  // Maps the window, round-tripping so that it is on screen when this
  // returns, and opens the playback stream. The window is a child of
  // `parent` (at (kSquare, kSquare) inside it) when one is given, so that a
  // capture of that window alone sees it.
  bool open(const char* displayName = nullptr, xcb_window_t parent = XCB_NONE) {
    x_ = xcb_connect(displayName, nullptr);
    if (xcb_connection_has_error(x_)) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    window_ = xcb_generate_id(x_);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, window_, parent != XCB_NONE ? parent : screen->root,
                      kSquare, kSquare, kSquare, kSquare, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    white_ = xcb_generate_id(x_);
    black_ = xcb_generate_id(x_);
    xcb_create_gc(x_, white_, window_, XCB_GC_FOREGROUND, &screen->white_pixel);
    xcb_create_gc(x_, black_, window_, XCB_GC_FOREGROUND, &screen->black_pixel);
    xcb_map_window(x_, window_);
    std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));

    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(30'000, &spec));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* playback =
        pa_simple_new(nullptr, "Quendix test stimulus", PA_STREAM_PLAYBACK, nullptr, "tone bursts",
                      &spec, nullptr, &attributes, &error);
    if (!playback) return false;
    playback_ = playback;
    return true;
  }

  // Plays `count` bursts on the stream open() opened, the first
  // `leadSeconds` from now. A capture that looks less often than every
  // 0.2 s needs longer flashes: the period is a whole number of its
  // intervals, so a flash that slips between two looks slips every time.
  void play(int count, double leadSeconds = 1.0, double flashSeconds = kFlashSeconds) {
    flashSeconds_ = flashSeconds;
    const double first = Clock::current().hostTimeSeconds() + leadSeconds;
    audio_ = std::thread([this, playback = std::exchange(playback_, nullptr), count, first] {
      playBursts(playback, count, first);
    });
  }

  // Also plays the bursts, when they are heard, into the FIFO of a
  // PulseAudio pipe source (mono, 16 bit, kRate): a microphone beside the
  // loudspeaker. A source remapped from the sink's monitor would hear each
  // burst a sink latency early, when the sink renders it. Silence flows,
  // paced on the host clock, from this call until the stimulus ends; a block
  // the pipe has no room for is dropped rather than delayed. False when the
  // FIFO has no reader.
  bool feedMicrophone(const std::string& fifo) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    microphone_ = std::thread([this, fd] {
      feedBursts(fd);
      ::close(fd);
    });
    return true;
  }

  void waitUntilDone() {
    if (audio_.joinable()) audio_.join();
    for (auto& flash : flashes_) flash.join();
    flashes_.clear();
  }

  std::vector<Burst> bursts() const {
    std::lock_guard lock(mutex_);
    return bursts_;
  }

 private:
  static constexpr int kBlock = kRate / 100;  // 10 ms

  void playBursts(pa_simple* playback, int count, double firstHostTime) {
    std::vector<std::int16_t> block(kBlock);
    int number = 0;
    std::int64_t burstFrame = -1;  // frames of the current burst written
    double lastBurst = -kPeriodSeconds;
    while (!stop_ && number < count) {
      const double now = Clock::current().hostTimeSeconds();
      // A stream that started late must not squeeze the bursts together.
      const double due =
          std::max(firstHostTime + number * kPeriodSeconds, lastBurst + kPeriodSeconds);
      int error = 0;
      if (burstFrame < 0 && now >= due) {
        // The first tone sample plays once everything written before it has.
        const pa_usec_t latency = pa_simple_get_latency(playback, &error);
        const double heard = Clock::current().hostTimeSeconds() + double(latency) / 1e6;
        burstFrame = 0;
        lastBurst = now;
        {
          std::lock_guard lock(mutex_);
          bursts_.push_back({number, frequencyOf(number), heard, 0});
        }
        flashAt(number, heard);
      }
      if (burstFrame >= 0) {
        const double f = frequencyOf(number);
        for (int i = 0; i < kBlock; ++i) {
          const double t = double(burstFrame + i) / kRate;
          block[static_cast<std::size_t>(i)] =
              static_cast<std::int16_t>(12'000 * std::sin(2 * M_PI * f * t));
        }
        burstFrame += kBlock;
        if (burstFrame >= std::int64_t(kBurstSeconds * kRate)) {
          burstFrame = -1;
          ++number;
        }
      } else {
        std::fill(block.begin(), block.end(), 0);
      }
      pa_simple_write(playback, block.data(), block.size() * sizeof(std::int16_t), &error);
    }
    int error = 0;
    pa_simple_drain(playback, &error);
    pa_simple_free(playback);
  }

  void feedBursts(int fd) {
    std::vector<std::int16_t> block(kBlock);
    Clock& clock = Clock::current();
    const double start = clock.hostTimeSeconds();
    for (std::int64_t n = 0; !stop_; ++n) {
      // Each block leaves when its first sample is due: written on an
      // absolute schedule, the pipe carries samples at the clock's rate.
      const double due = start + double(n * kBlock) / kRate;
      const double wait = due - clock.hostTimeSeconds();
      if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
      std::vector<Burst> heard;
      {
        std::lock_guard lock(mutex_);
        heard = bursts_;
      }
      for (int i = 0; i < kBlock; ++i) {
        const double t = due + double(i) / kRate;
        double sample = 0;
        for (const Burst& b : heard) {
          if (t >= b.soundHostTime && t < b.soundHostTime + kBurstSeconds)
            sample = 12'000 * std::sin(2 * M_PI * b.frequency * (t - b.soundHostTime));
        }
        block[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(sample);
      }
      [[maybe_unused]] const auto written =
          ::write(fd, block.data(), block.size() * sizeof(std::int16_t));
    }
  }

  // Draws the square when the burst is heard, grows its clock bar and clears
  // it a flash later, on a thread of its own so that the tone keeps flowing.
  void flashAt(int number, double hostTime) {
    flashes_.emplace_back([this, number, hostTime] {
      Clock& clock = Clock::current();
      const double wait = hostTime - clock.hostTimeSeconds();
      if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
      const xcb_rectangle_t all{0, 0, kSquare, kSquare};
      const xcb_rectangle_t strip{0, kStripTop, kSquare, kStripHeight};
      double flashed = 0;
      {
        std::lock_guard lock(mutex_);
        xcb_poly_fill_rectangle(x_, window_, white_, 1, &all);
        xcb_poly_fill_rectangle(x_, window_, black_, 1, &strip);
        std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
        flashed = clock.hostTimeSeconds();
        bursts_[static_cast<std::size_t>(number)].flashHostTime = flashed;
      }
      // Each bar is drawn for the time it is computed at, so a picture never
      // shows a bar longer than its own time gives.
      for (double now = flashed; now < flashed + flashSeconds_; now = clock.hostTimeSeconds()) {
        const auto length = static_cast<std::uint16_t>((now - flashed) / flashSeconds_ * kSquare);
        if (length > 0) {
          const xcb_rectangle_t bar{0, kStripTop, length, kStripHeight};
          std::lock_guard lock(mutex_);
          xcb_poly_fill_rectangle(x_, window_, white_, 1, &bar);
          xcb_flush(x_);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      std::lock_guard lock(mutex_);
      xcb_poly_fill_rectangle(x_, window_, black_, 1, &all);
      xcb_flush(x_);
    });
  }

  xcb_connection_t* x_ = nullptr;
  pa_simple* playback_ = nullptr;  // opened and not yet playing
  double flashSeconds_ = kFlashSeconds;
  xcb_window_t window_ = 0;
  xcb_gcontext_t white_ = 0;
  xcb_gcontext_t black_ = 0;
  std::thread audio_;
  std::vector<std::thread> flashes_;  // the audio thread's until it ends
  std::thread microphone_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Burst> bursts_;
};

}  // namespace quendix::test
