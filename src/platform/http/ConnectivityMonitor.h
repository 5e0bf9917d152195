#pragma once

#include <string_view>

namespace quendix {

// Tells a session whether a host can be reached at all right now, and
// wakes the session when that may have changed. Sessions that wait for
// connectivity hold their requests back while `canReach` says no.
//
// `wakeFd` is a file descriptor that becomes readable when the network
// configuration may have changed; the session's thread polls it next to its
// sockets and calls `drain` when it fires. Both are called on the session's
// thread only; `canReach` may be called from any thread.
class ConnectivityMonitor {
 public:
  virtual ~ConnectivityMonitor() = default;

  virtual bool canReach(std::string_view host) const = 0;
  // -1 when the monitor cannot tell about changes.
  virtual int wakeFd() const = 0;
  virtual void drain() = 0;
};

}  // namespace quendix
