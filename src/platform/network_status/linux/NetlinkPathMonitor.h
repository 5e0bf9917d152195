#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/Task.h"
#include "platform/network_status/NetworkPathMonitor.h"

namespace quendix {

// The network path as the kernel sees it. The path is satisfied when the
// kernel, asked for its route to a public address (IPv4 or IPv6), picks a
// unicast route through an interface other than loopback that is up and
// running; otherwise unsatisfied. Asking for a route (RTM_GETROUTE) gets
// the answer the kernel would use for a packet, policy rules and every
// routing table included; nothing is sent to the address.
//
// A rtnetlink socket subscribed to link, address and route changes wakes a
// task thread that asks again after each burst of messages; nothing polls
// on a timer while the socket works. When the socket cannot be opened or
// fails (poll or read), the monitor logs it, reports the status it reads
// then, and tries again after a back-off that doubles from
// `firstRetryDelay` up to `maxRetryDelay`, reporting once more at each try:
// it never goes silent for good.
class NetlinkPathMonitor final : public NetworkPathMonitor {
 public:
  // What the monitor needs of the kernel; tests put failures in its place.
  // Called on the monitor's task thread only.
  class Kernel {
   public:
    virtual ~Kernel() = default;
    // A descriptor that becomes readable when the network may have
    // changed, or -1 with errno set.
    virtual int openSubscription() = 0;
    // As poll(2).
    virtual int poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
    // Reads what is pending on `fd` without blocking; false (errno set)
    // when the descriptor failed and must be opened anew.
    virtual bool drain(int fd) = 0;
    virtual void close(int fd) = 0;
    virtual NetworkPathStatus currentStatus() = 0;
  };

  struct Options {
    // Null: this machine's kernel.
    std::shared_ptr<Kernel> kernel;
    NetworkMonitorLog log;
    std::chrono::milliseconds firstRetryDelay{std::chrono::seconds(1)};
    std::chrono::milliseconds maxRetryDelay{std::chrono::minutes(1)};
  };

  NetlinkPathMonitor();
  explicit NetlinkPathMonitor(Options options);
  ~NetlinkPathMonitor() override;
  NetlinkPathMonitor(const NetlinkPathMonitor&) = delete;
  NetlinkPathMonitor& operator=(const NetlinkPathMonitor&) = delete;

  void start(DispatchQueue& queue, UpdateHandler handler) override;
  void cancel() override;

  // The kernel's choice of route for one address: the route's type
  // (RTN_UNICAST, RTN_UNREACHABLE, ...) and its outgoing interface.
  struct ResolvedRoute {
    unsigned type = 0;
    int interfaceIndex = 0;
    bool operator==(const ResolvedRoute&) const = default;
  };

  // The kernel's answer for one address: the route it chose, or nullopt
  // when it has none.
  using RouteAnswer = std::optional<ResolvedRoute>;

  // The status read now from this machine.
  static NetworkPathStatus currentStatus();
  // The rule above over the kernel's answers (nullopt where it could not be
  // asked) and the indexes of the interfaces that are up, running and not
  // loopback. Without a single answer (a sandbox without netlink) the path
  // counts as satisfied: what cannot be told must not hold uploads back or
  // keep the user from recording.
  static NetworkPathStatus evaluate(const std::vector<std::optional<RouteAnswer>>& answers,
                                    const std::set<int>& runningInterfaces);
  // The route in the kernel's answer to RTM_GETROUTE; nullopt for an error
  // answer (no route) or anything that does not read as one.
  static std::optional<ResolvedRoute> parseRouteAnswer(const void* data, std::size_t size);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  Options options_;
  std::optional<Task<>> task_;
  std::mutex mutex_;
};

}  // namespace quendix
