#pragma once

#include <cstdint>
#include <optional>

namespace quendix::x11input {

// Maps the X server's time stamps (milliseconds in 32 bits, wrapping every
// 49.7 days, on a clock of the server's own) onto the host clock.
//
// A round trip brackets a server time between the host times the request
// left and its answer arrived; the tightest recent bracket gives the
// mapping. An event cannot have happened after it arrived, which corrects a
// mapping that would put it later. Times are compared through their signed
// 32-bit difference from the mapping's reference, so a wrap between the two
// changes nothing.
//
// Not thread-safe: one reader thread owns it.
class XServerClock {
 public:
  // A bracket older than this is replaced by the next one, however wide, so
  // that a server clock drifting against the host's is followed.
  static constexpr double kRefreshSeconds = 30;

  // A request sent at host time `sentHost` whose answer, stamped `serverMs`
  // by the server, arrived at `receivedHost`.
  void addRoundTrip(std::uint32_t serverMs, double sentHost, double receivedHost);
  // An event stamped `serverMs` that arrived at `receivedHost`.
  void addEvent(std::uint32_t serverMs, double receivedHost);
  // Host seconds of server time `serverMs`; nothing before any round trip
  // or event.
  std::optional<double> toHost(std::uint32_t serverMs) const;
  // Whether a round trip is due at host time `now`.
  bool wantsRoundTrip(double now) const;

 private:
  struct Reference {
    std::uint32_t serverMs = 0;
    double host = 0;        // host seconds of `serverMs`
    double halfWidth = 0;   // of its bracket; infinite for an event's
    double measuredAt = 0;  // host seconds
  };
  std::optional<Reference> reference_;
};

}  // namespace quendix::x11input
