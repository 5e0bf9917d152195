#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "foundation/Clock.h"

namespace quendix {

// The host time of a moment an X server stamped with its own clock, which
// counts the milliseconds of the monotonic clock (modulo 2^32): the host's,
// for a server on this machine. The stamp is taken as the host's time only
// where it lies between `asked` (before the request went out) and
// `answered` (after its reply came), to the millisecond the server keeps:
// a server on another clock (another machine's, another time namespace's)
// gives nothing. Never outside those two.
inline std::optional<Clock::TimePoint> serverTimeOnHost(std::uint32_t serverMs,
                                                        Clock::TimePoint asked,
                                                        Clock::TimePoint answered) {
  using std::chrono::milliseconds;
  constexpr std::int64_t kWrap = std::int64_t{1} << 32;
  // The server reads a coarse clock on some kernels, up to a tick behind.
  constexpr std::int64_t kSlackMs = 2;
  const std::int64_t askedMs =
      std::chrono::duration_cast<milliseconds>(asked.time_since_epoch()).count();
  const std::int64_t answeredMs =
      std::chrono::duration_cast<milliseconds>(answered.time_since_epoch()).count();
  std::int64_t ms = (askedMs - askedMs % kWrap) + serverMs;
  if (ms < askedMs - kWrap / 2) ms += kWrap;
  if (ms > askedMs + kWrap / 2) ms -= kWrap;
  if (ms < askedMs - kSlackMs || ms > answeredMs + kSlackMs) return std::nullopt;
  return std::clamp(Clock::TimePoint(milliseconds(ms)), asked, std::max(asked, answered));
}

}  // namespace quendix
