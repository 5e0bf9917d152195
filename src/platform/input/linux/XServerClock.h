#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace quendix::x11input {

// Stamps events with when they happened on the host clock, from the X
// server's time of each (milliseconds in 32 bits, wrapping every 49.7 days,
// on a clock of the server's own), however late they are handled.
//
// An event is never handled before it happened, so each one bounds the
// offset between the two clocks from above; the smallest bound, that of an
// event handled at once, is the estimate. The estimate may rise slowly so
// that a server clock running slow against the host's is followed (one
// running fast lowers the bounds by itself). A stamp never lies after its
// event's handling nor before an earlier stamp.
//
// Not thread-safe: one reader thread owns it.
class XServerClock {
 public:
  // Seconds per second the estimate may rise between bounds: the most the
  // kernel slews a clock, which is also what two hosts' clocks drift apart.
  static constexpr double kDriftAllowance = 500e-6;

  // Host seconds at which an event of server time `serverMs`, handled at
  // host time `handledHost`, happened. Its handling refines the estimate.
  double stamp(std::uint32_t serverMs, double handledHost);
  // A stamp for something read at `handledHost` without a server time,
  // kept in order with the others.
  double stampNow(double handledHost);
  // A server time that arrived at `receivedHost` and is no event of its own
  // (a round trip's answer): it only refines the estimate.
  void observe(std::uint32_t serverMs, double receivedHost);

 private:
  // Server seconds of `serverMs`, counted on past the wrap of the 32 bits.
  double serverSeconds(std::uint32_t serverMs);
  double inOrder(double host);

  std::optional<std::uint32_t> lastServerMs_;
  std::int64_t unwrappedMs_ = 0;
  std::optional<double> offset_;  // host seconds minus server seconds
  double offsetAt_ = 0;           // host seconds of the last bound
  double lastStamp_ = -std::numeric_limits<double>::infinity();
};

}  // namespace quendix::x11input
