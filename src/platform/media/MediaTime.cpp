#include "platform/media/MediaTime.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace quendix {
namespace {

using Wide = __int128;

// Rounds a / b to the nearest integer, halves away from zero.
Wide roundedDivide(Wide a, Wide b) {
  if (b < 0) {
    a = -a;
    b = -b;
  }
  Wide half = b / 2;
  return a >= 0 ? (a + half) / b : -((-a + half) / b);
}

bool fitsIn64(Wide v) {
  return v >= static_cast<Wide>(std::numeric_limits<std::int64_t>::min()) &&
         v <= static_cast<Wide>(std::numeric_limits<std::int64_t>::max());
}

std::int32_t commonTimescale(std::int32_t a, std::int32_t b) {
  if (a == b) return a;
  std::int64_t l = std::lcm(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b));
  return l <= MediaTime::kMaxTimescale ? static_cast<std::int32_t>(l) : std::max(a, b);
}

Wide valueAt(MediaTime t, std::int32_t timescale) {
  if (t.timescale() == timescale) return t.value();
  return roundedDivide(static_cast<Wide>(t.value()) * timescale, t.timescale());
}

}  // namespace

MediaTime MediaTime::makeWithSeconds(double seconds, std::int32_t preferredTimescale) {
  if (!std::isfinite(seconds) || preferredTimescale <= 0) return invalid();
  long double exact = std::roundl(static_cast<long double>(seconds) * preferredTimescale);
  if (exact > static_cast<long double>(std::numeric_limits<std::int64_t>::max()) ||
      exact < static_cast<long double>(std::numeric_limits<std::int64_t>::min())) {
    return invalid();
  }
  return make(static_cast<std::int64_t>(exact), preferredTimescale);
}

MediaTime MediaTime::fromHostTime(Clock::TimePoint t) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return make(ns, kHostTimescale);
}

MediaTime MediaTime::hostNow() {
  return fromHostTime(Clock::current().now());
}

double MediaTime::seconds() const {
  if (!valid_) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(value_) / static_cast<double>(timescale_);
}

MediaTime MediaTime::convertScale(std::int32_t timescale) const {
  if (!valid_ || timescale <= 0) return invalid();
  Wide v = valueAt(*this, timescale);
  return fitsIn64(v) ? make(static_cast<std::int64_t>(v), timescale) : invalid();
}

MediaTime operator+(MediaTime a, MediaTime b) {
  if (!a.isValid() || !b.isValid()) return MediaTime::invalid();
  std::int32_t ts = commonTimescale(a.timescale(), b.timescale());
  Wide v = valueAt(a, ts) + valueAt(b, ts);
  return fitsIn64(v) ? MediaTime::make(static_cast<std::int64_t>(v), ts) : MediaTime::invalid();
}

MediaTime operator-(MediaTime a, MediaTime b) {
  if (!a.isValid() || !b.isValid()) return MediaTime::invalid();
  std::int32_t ts = commonTimescale(a.timescale(), b.timescale());
  Wide v = valueAt(a, ts) - valueAt(b, ts);
  return fitsIn64(v) ? MediaTime::make(static_cast<std::int64_t>(v), ts) : MediaTime::invalid();
}

std::strong_ordering operator<=>(MediaTime a, MediaTime b) {
  if (!a.isValid() || !b.isValid()) return a.isValid() <=> b.isValid();
  Wide l = static_cast<Wide>(a.value()) * b.timescale();
  Wide r = static_cast<Wide>(b.value()) * a.timescale();
  return l < r ? std::strong_ordering::less
               : (l > r ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::string MediaTime::description() const {
  if (!valid_) return "invalid";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%lld/%d (%.6f s)", static_cast<long long>(value_), timescale_,
                seconds());
  return buf;
}

}  // namespace quendix
