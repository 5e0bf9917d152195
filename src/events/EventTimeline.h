#pragma once

#include <cstdint>
#include <optional>

namespace quendix {

// The clock of one recording: turns host time ("uptime", CLOCK_MONOTONIC
// seconds) into whole milliseconds on the video's time line, where 0 is the
// video's start and the user's closed pauses are cut out. The clock stands
// still while a pause is open.
//
// A plain value; the tracker keeps its copy under its state lock and
// evaluates copies outside it.
struct EventTimeline {
  // Uptime in seconds of the video's start; absent until known.
  std::optional<double> videoStart;
  // Seconds of closed user pauses.
  double pausedTotal = 0;
  // Uptime at which the open pause began; absent when none is open.
  std::optional<double> pausedSince;

  // Milliseconds on the time line at uptime `now`: 0 without a video start
  // or before it; frozen at `pausedSince` during a pause; otherwise the
  // elapsed time rounded down to a whole millisecond.
  std::int64_t timestampMs(double now) const;

  // Closes the open pause at uptime `now`. With `frameAlignedDuration` (the
  // span the video writer actually cut out) that duration is added, negative
  // ones as 0, whether or not a pause is open; without it the open pause's
  // length is added, rounded to whole sixtieths of a second to match the
  // frames. Afterwards no pause is open.
  void resume(double now, std::optional<double> frameAlignedDuration);

  bool operator==(const EventTimeline&) const = default;
};

}  // namespace quendix
