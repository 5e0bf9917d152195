#include "platform/input/linux/XServerClock.h"

#include <algorithm>

namespace quendix::x11input {

double XServerClock::serverSeconds(std::uint32_t serverMs) {
  // Through the signed difference from the last time seen, so a wrap in
  // between, or a stamp slightly older than that one, counts right.
  if (lastServerMs_) {
    unwrappedMs_ += static_cast<std::int32_t>(serverMs - *lastServerMs_);
  } else {
    unwrappedMs_ = serverMs;
  }
  lastServerMs_ = serverMs;
  return static_cast<double>(unwrappedMs_) / 1000.0;
}

void XServerClock::observe(std::uint32_t serverMs, double receivedHost) {
  const double bound = receivedHost - serverSeconds(serverMs);
  if (!offset_) {
    offset_ = bound;
  } else {
    const double aged = *offset_ + kDriftAllowance * std::max(0.0, receivedHost - offsetAt_);
    offset_ = std::min(aged, bound);
  }
  offsetAt_ = std::max(offsetAt_, receivedHost);
}

double XServerClock::stamp(std::uint32_t serverMs, double handledHost) {
  observe(serverMs, handledHost);
  const double happened = static_cast<double>(unwrappedMs_) / 1000.0 + *offset_;
  return inOrder(std::min(happened, handledHost));
}

double XServerClock::stampNow(double handledHost) {
  return inOrder(handledHost);
}

double XServerClock::inOrder(double host) {
  lastStamp_ = std::max(lastStamp_, host);
  return lastStamp_;
}

}  // namespace quendix::x11input
