#include "platform/input/linux/XServerClock.h"

#include <limits>

namespace quendix::x11input {

namespace {

// The server reports whole milliseconds, cut down: its moment lies up to one
// millisecond after the stamp.
constexpr double kStampResolution = 0.001;

double secondsBetween(std::uint32_t from, std::uint32_t to) {
  return static_cast<double>(static_cast<std::int32_t>(to - from)) / 1000.0;
}

}  // namespace

void XServerClock::addRoundTrip(std::uint32_t serverMs, double sentHost, double receivedHost) {
  if (receivedHost < sentHost) return;
  const double halfWidth = (receivedHost - sentHost + kStampResolution) / 2;
  const bool better = !reference_ || halfWidth <= reference_->halfWidth ||
                      receivedHost - reference_->measuredAt >= kRefreshSeconds;
  if (!better) return;
  // The stamp's moment lies in [sent, received]; the stamp itself up to a
  // millisecond before that moment.
  reference_ = Reference{serverMs, (sentHost - kStampResolution + receivedHost) / 2, halfWidth,
                         receivedHost};
}

void XServerClock::addEvent(std::uint32_t serverMs, double receivedHost) {
  if (!reference_) {
    reference_ =
        Reference{serverMs, receivedHost, std::numeric_limits<double>::infinity(), receivedHost};
    return;
  }
  const double mapped = *toHost(serverMs);
  if (mapped > receivedHost) reference_->host -= mapped - receivedHost;
}

std::optional<double> XServerClock::toHost(std::uint32_t serverMs) const {
  if (!reference_) return std::nullopt;
  return reference_->host + secondsBetween(reference_->serverMs, serverMs);
}

bool XServerClock::wantsRoundTrip(double now) const {
  return !reference_ || reference_->halfWidth == std::numeric_limits<double>::infinity() ||
         now - reference_->measuredAt >= kRefreshSeconds;
}

}  // namespace quendix::x11input
