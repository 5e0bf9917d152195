#pragma once

#include <atomic>

#include "platform/http/ConnectivityMonitor.h"

namespace quendix {

// Connectivity that a test switches on and off. Every switch wakes the
// sessions that watch it, as a network change would.
class ScriptedConnectivityMonitor final : public ConnectivityMonitor {
 public:
  explicit ScriptedConnectivityMonitor(bool reachable = true);
  ~ScriptedConnectivityMonitor() override;
  ScriptedConnectivityMonitor(const ScriptedConnectivityMonitor&) = delete;
  ScriptedConnectivityMonitor& operator=(const ScriptedConnectivityMonitor&) = delete;

  void setReachable(bool reachable);

  bool canReach(std::string_view host) const override;
  int wakeFd() const override { return fd_; }
  void drain() override;

 private:
  std::atomic<bool> reachable_;
  int fd_ = -1;
};

}  // namespace quendix
