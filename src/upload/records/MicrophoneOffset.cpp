#include "upload/records/MicrophoneOffset.h"

#include <cmath>

namespace quendix {

std::optional<std::int64_t> microphoneOffsetMilliseconds(std::optional<double> seconds) {
  if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
  const double milliseconds = std::round(*seconds * 1000.0);  // halves away from zero
  // 2^63 as a double; anything at or beyond it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (milliseconds >= kLimit || milliseconds < -kLimit) return std::nullopt;
  return static_cast<std::int64_t>(milliseconds);
}

}  // namespace quendix
