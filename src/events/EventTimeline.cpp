#include "events/EventTimeline.h"

#include <algorithm>
#include <cmath>

namespace quendix {

namespace {

// Host times are doubles of seconds, so a span such as 1.52 s may come out
// as 1.5199999999 and would lose a millisecond when cut. Rounding to whole
// microseconds first removes that noise without moving any real boundary:
// the clock's own resolution is far finer than a millisecond.
double millisecondsOf(double seconds) {
  return std::round(seconds * 1e6) / 1e3;
}

}  // namespace

std::int64_t EventTimeline::timestampMs(double now) const {
  if (!videoStart) return 0;
  if (pausedSince) now = std::min(now, *pausedSince);
  const double elapsed = now - *videoStart - pausedTotal;
  if (elapsed <= 0) return 0;
  return static_cast<std::int64_t>(std::floor(millisecondsOf(elapsed)));
}

void EventTimeline::resume(double now, std::optional<double> frameAlignedDuration) {
  if (frameAlignedDuration) {
    pausedTotal += std::max(0.0, *frameAlignedDuration);
  } else if (pausedSince) {
    const double lasted = std::max(0.0, now - *pausedSince);
    // The video writer cuts whole frames at 60 per second.
    pausedTotal += std::round(lasted * 60.0) / 60.0;
  }
  pausedSince.reset();
}

}  // namespace quendix
