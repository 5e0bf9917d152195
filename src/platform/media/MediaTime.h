#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "foundation/Clock.h"

namespace quendix {

// A rational time: `value / timescale` seconds, or invalid. The time type of
// every media sample, session and track of the program.
//
// Host time (the monotonic clock of `Clock`) is carried at timescale
// 1,000,000,000; the main video's time line uses timescale 60,000.
//
// Arithmetic of two times of different timescales is exact in the least
// common multiple of the two when that fits in 32 bits, else in the larger
// of the two, rounded to the nearest tick. Any operation with an invalid
// operand gives an invalid time.
//
//   MediaTime a = MediaTime::make(1, 60000);
//   MediaTime b = MediaTime::makeWithSeconds(0.5, 60000);  // 30000/60000
//   bool later = b > a;
//
// A plain value; thread-compatible.
class MediaTime {
 public:
  static constexpr std::int32_t kHostTimescale = 1'000'000'000;
  static constexpr std::int32_t kMaxTimescale = 0x7fffffff;

  // An invalid time.
  constexpr MediaTime() = default;

  static constexpr MediaTime invalid() { return MediaTime(); }
  static constexpr MediaTime zero() { return MediaTime(0, 1); }
  // Precondition: timescale > 0 (otherwise the time is invalid).
  static constexpr MediaTime make(std::int64_t value, std::int32_t timescale) {
    return timescale > 0 ? MediaTime(value, timescale) : MediaTime();
  }
  // `seconds` rounded to the nearest tick of `preferredTimescale`; invalid
  // for a non-finite number or a value outside 64 bits.
  static MediaTime makeWithSeconds(double seconds, std::int32_t preferredTimescale);
  // A point of the host clock.
  static MediaTime fromHostTime(Clock::TimePoint t);
  // The current host time of `Clock::current()`.
  static MediaTime hostNow();

  constexpr bool isValid() const { return valid_; }
  constexpr std::int64_t value() const { return value_; }
  constexpr std::int32_t timescale() const { return timescale_; }
  // NaN when invalid.
  double seconds() const;
  // The same instant at another timescale, rounded to the nearest tick.
  MediaTime convertScale(std::int32_t timescale) const;

  friend MediaTime operator+(MediaTime a, MediaTime b);
  friend MediaTime operator-(MediaTime a, MediaTime b);
  // Exact comparison of valid times; an invalid time orders before every
  // valid time and equals only another invalid time.
  friend std::strong_ordering operator<=>(MediaTime a, MediaTime b);
  friend bool operator==(MediaTime a, MediaTime b) { return (a <=> b) == 0; }

  // "1/60000 (0.000017 s)" or "invalid"; for logs and test failures.
  std::string description() const;

 private:
  constexpr MediaTime(std::int64_t value, std::int32_t timescale)
      : value_(value), timescale_(timescale), valid_(true) {}

  std::int64_t value_ = 0;
  std::int32_t timescale_ = 0;
  bool valid_ = false;
};

}  // namespace quendix
