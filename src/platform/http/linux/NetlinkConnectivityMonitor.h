#pragma once

#include "platform/http/ConnectivityMonitor.h"

namespace quendix {

// Reachability from the kernel's view of the network: a host is reachable
// when it is a loopback address, or when some interface other than
// loopback is up and running with a routable address (IPv4, or IPv6 beyond
// link-local). A rtnetlink socket subscribed to link, address and route
// changes serves as the wake descriptor, so a waiting session learns at
// once when a network comes up; it does not poll.
//
// When the netlink socket cannot be opened (a sandbox without it),
// `wakeFd` is -1 and sessions only re-check at their deadlines.
class NetlinkConnectivityMonitor final : public ConnectivityMonitor {
 public:
  NetlinkConnectivityMonitor();
  ~NetlinkConnectivityMonitor() override;
  NetlinkConnectivityMonitor(const NetlinkConnectivityMonitor&) = delete;
  NetlinkConnectivityMonitor& operator=(const NetlinkConnectivityMonitor&) = delete;

  bool canReach(std::string_view host) const override;
  int wakeFd() const override { return fd_; }
  void drain() override;

  // Whether a non-loopback interface with a routable address is up.
  static bool hasUsableInterface();

 private:
  int fd_ = -1;
};

}  // namespace quendix
