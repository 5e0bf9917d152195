#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "foundation/Task.h"
#include "platform/network_status/NetworkPathMonitor.h"

namespace quendix {

// The network path as the kernel sees it. The path is satisfied when a
// default route (IPv4 0.0.0.0/0 or IPv6 ::/0, not a reject route) leads
// through an interface other than loopback that is up and running;
// otherwise unsatisfied.
//
// A rtnetlink socket subscribed to link, address and route changes wakes a
// task thread that re-reads the route tables (/proc/net/route and
// /proc/net/ipv6_route) and the interface flags after each burst of
// messages; nothing polls on a timer. Without a netlink socket (a sandbox
// that forbids it) the monitor reports once, at start.
class NetlinkPathMonitor final : public NetworkPathMonitor {
 public:
  NetlinkPathMonitor();
  ~NetlinkPathMonitor() override;
  NetlinkPathMonitor(const NetlinkPathMonitor&) = delete;
  NetlinkPathMonitor& operator=(const NetlinkPathMonitor&) = delete;

  void start(DispatchQueue& queue, UpdateHandler handler) override;
  void cancel() override;

  // The status read now from this machine.
  static NetworkPathStatus currentStatus();
  // The rule above over the texts of /proc/net/route and
  // /proc/net/ipv6_route and the names of the interfaces that are up and
  // running.
  static NetworkPathStatus evaluate(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                    const std::set<std::string>& runningInterfaces);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::optional<Task<>> task_;
  std::mutex mutex_;
};

}  // namespace quendix
