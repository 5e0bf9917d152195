#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "foundation/Clock.h"
#include "platform/media/MediaTime.h"

namespace quendix {

// The capture's frame times: tick n lies at start + n * interval, computed
// from the exact interval (1/60 s is no whole number of nanoseconds), so
// that every time stamp sits on the grid and any two differ by whole ticks
// on the track's time scale. A late wake-up takes the latest tick that has
// passed, never one that is already behind another.
class TickGrid {
 public:
  // `interval` is a positive rational number of seconds (value/timescale).
  TickGrid(Clock::TimePoint start, MediaTime interval)
      : start_(start),
        num_(interval.isValid() && interval.value() > 0 ? interval.value() : 1),
        den_(interval.isValid() && interval.value() > 0 ? interval.timescale() : 60) {}

  Clock::TimePoint start() const { return start_; }

  Clock::TimePoint time(std::int64_t tick) const {
    // tick * num * 1e9 / den, rounded to the nearest nanosecond.
    __int128 scaled = static_cast<__int128>(tick) * num_ * 1'000'000'000;
    __int128 ns = (scaled + den_ / 2) / den_;
    return start_ + Clock::Duration(static_cast<std::int64_t>(ns));
  }

  // The latest tick at or before `now` (0 before the start).
  std::int64_t latestAt(Clock::TimePoint now) const {
    if (now <= start_) return 0;
    __int128 ns = std::chrono::duration_cast<Clock::Duration>(now - start_).count();
    auto tick =
        static_cast<std::int64_t>(ns * den_ / (static_cast<__int128>(num_) * 1'000'000'000));
    // Rounding in time() may put the grid point a nanosecond after `now`.
    while (tick > 0 && time(tick) > now) --tick;
    while (time(tick + 1) <= now) ++tick;
    return tick;
  }

  // The tick to stamp a grab made at `now` that was scheduled for `scheduled`.
  std::int64_t tickFor(std::int64_t scheduled, Clock::TimePoint now) const {
    return std::max(scheduled, latestAt(now));
  }

 private:
  Clock::TimePoint start_;
  std::int64_t num_;
  std::int64_t den_;
};

}  // namespace quendix
