#include "platform/network_status/linux/NetlinkPathMonitor.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace quendix {

namespace {

// Addresses outside every private and documentation range, so the kernel
// answers with the route a connection to the internet would take. Only a
// route is looked up; nothing is sent to them.
constexpr const char* kPublicIPv4 = "1.1.1.1";
constexpr const char* kPublicIPv6 = "2606:4700:4700::1111";

// How long a route query may take: the kernel answers at once, so this
// only guards against a sandbox that swallows netlink requests.
constexpr timeval kRouteQueryTimeout{1, 0};

std::set<int> runningInterfaces() {
  std::set<int> indexes;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return indexes;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    const unsigned flags = it->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) && it->ifa_name) {
      if (const unsigned index = ::if_nametoindex(it->ifa_name); index != 0) {
        indexes.insert(static_cast<int>(index));
      }
    }
  }
  ::freeifaddrs(list);
  return indexes;
}

// Asks the kernel which route it would take to `address`; nullopt when it
// cannot be asked.
std::optional<NetlinkPathMonitor::RouteAnswer> resolveRoute(int family, const char* address) {
  unsigned char destination[16] = {};
  if (::inet_pton(family, address, destination) != 1) return std::nullopt;
  const std::size_t length = family == AF_INET ? 4 : 16;

  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return std::nullopt;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kRouteQueryTimeout, sizeof kRouteQueryTimeout);

  struct {
    nlmsghdr header;
    rtmsg route;
    alignas(NLMSG_ALIGNTO) unsigned char attributes[RTA_SPACE(16)];
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = 1;
  request.route.rtm_family = static_cast<unsigned char>(family);
  request.route.rtm_dst_len = static_cast<unsigned char>(length * 8);
  auto* attribute = reinterpret_cast<rtattr*>(request.attributes);
  attribute->rta_type = RTA_DST;
  attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(length));
  std::memcpy(RTA_DATA(attribute), destination, length);
  request.header.nlmsg_len = NLMSG_ALIGN(request.header.nlmsg_len) + RTA_SPACE(length);

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::optional<NetlinkPathMonitor::RouteAnswer> route;
  if (::sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) >= 0) {
    alignas(nlmsghdr) unsigned char answer[8192];
    ssize_t got = -1;
    do {
      got = ::recv(fd, answer, sizeof answer, 0);
    } while (got < 0 && errno == EINTR);
    if (got > 0)
      route = NetlinkPathMonitor::parseRouteAnswer(answer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return route;
}

class SystemKernel final : public NetlinkPathMonitor::Kernel {
 public:
  int openSubscription() override {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                        RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    return fd;
  }
  int poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    return ::poll(fds, count, timeoutMs);
  }
  bool drain(int fd) override {
    char buffer[8192];
    for (;;) {
      if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) continue;
      if (errno == EINTR) continue;
      // ENOBUFS: messages were lost, which the fresh read of the status
      // that follows makes up for.
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS;
    }
  }
  void close(int fd) override { ::close(fd); }
  NetworkPathStatus currentStatus() override { return NetlinkPathMonitor::currentStatus(); }
};

std::string describeErrno(int error) {
  return std::strerror(error);
}

}  // namespace

struct NetlinkPathMonitor::Shared {
  std::atomic<bool> cancelled{false};
  int stopFd = -1;  // eventfd that wakes the task for cancellation

  // Waits up to `delay` for a cancellation; false when cancelled.
  bool waitUnlessCancelled(std::chrono::milliseconds delay) const {
    pollfd stop{stopFd, POLLIN, 0};
    while (!cancelled) {
      const int ready = ::poll(&stop, 1, static_cast<int>(delay.count()));
      if (ready >= 0 || errno != EINTR) break;
    }
    return !cancelled;
  }
};

NetlinkPathMonitor::NetlinkPathMonitor() : NetlinkPathMonitor(Options{}) {}

NetlinkPathMonitor::NetlinkPathMonitor(Options options)
    : shared_(std::make_shared<Shared>()), options_(std::move(options)) {
  shared_->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!options_.kernel) options_.kernel = std::make_shared<SystemKernel>();
}

NetlinkPathMonitor::~NetlinkPathMonitor() {
  cancel();
  std::optional<Task<>> task;
  {
    std::lock_guard lock(mutex_);
    task = std::move(task_);
  }
  if (task) task->value();
  if (shared_->stopFd >= 0) ::close(shared_->stopFd);
}

NetworkPathStatus NetlinkPathMonitor::evaluate(
    const std::vector<std::optional<RouteAnswer>>& answers, const std::set<int>& running) {
  if (std::none_of(answers.begin(), answers.end(), [](const auto& a) { return a.has_value(); })) {
    return NetworkPathStatus::satisfied;
  }
  const bool usable = std::any_of(answers.begin(), answers.end(), [&](const auto& answer) {
    const RouteAnswer route = answer.value_or(std::nullopt);
    return route && route->type == RTN_UNICAST && running.contains(route->interfaceIndex);
  });
  return usable ? NetworkPathStatus::satisfied : NetworkPathStatus::unsatisfied;
}

std::optional<NetlinkPathMonitor::ResolvedRoute> NetlinkPathMonitor::parseRouteAnswer(
    const void* data, std::size_t size) {
  // Copied out field by field: the answer's bytes need not be aligned.
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t at = 0;
  while (at + sizeof(nlmsghdr) <= size) {
    nlmsghdr header;
    std::memcpy(&header, bytes + at, sizeof header);
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > size - at) return std::nullopt;
    if (header.nlmsg_type == NLMSG_ERROR || header.nlmsg_type == NLMSG_DONE) return std::nullopt;
    if (header.nlmsg_type == RTM_NEWROUTE) {
      if (header.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return std::nullopt;
      rtmsg route;
      std::memcpy(&route, bytes + at + NLMSG_HDRLEN, sizeof route);
      ResolvedRoute resolved{route.rtm_type, 0};
      std::size_t attribute = at + NLMSG_LENGTH(sizeof(rtmsg));
      attribute = at + NLMSG_ALIGN(attribute - at);
      const std::size_t end = at + header.nlmsg_len;
      while (attribute + sizeof(rtattr) <= end) {
        rtattr head;
        std::memcpy(&head, bytes + attribute, sizeof head);
        if (head.rta_len < sizeof head || head.rta_len > end - attribute) break;
        if (head.rta_type == RTA_OIF && head.rta_len >= RTA_LENGTH(sizeof(int))) {
          std::memcpy(&resolved.interfaceIndex, bytes + attribute + RTA_LENGTH(0), sizeof(int));
        }
        attribute += RTA_ALIGN(head.rta_len);
      }
      return resolved;
    }
    at += NLMSG_ALIGN(header.nlmsg_len);
  }
  return std::nullopt;
}

NetworkPathStatus NetlinkPathMonitor::currentStatus() {
  return evaluate({resolveRoute(AF_INET, kPublicIPv4), resolveRoute(AF_INET6, kPublicIPv6)},
                  runningInterfaces());
}

void NetlinkPathMonitor::start(DispatchQueue& queue, UpdateHandler handler) {
  std::lock_guard lock(mutex_);
  if (task_ || shared_->cancelled) return;

  auto post = queue.asyncHandle();
  auto shared = shared_;
  auto kernel = options_.kernel;
  auto report = [post, shared, kernel, handler = std::move(handler)] {
    const NetworkPathStatus status = kernel->currentStatus();
    post([shared, handler, status] {
      if (!shared->cancelled) handler(status);
    });
  };
  auto log = [log = options_.log](const std::string& message) {
    if (log) log(message);
  };

  task_ = Task<>::detached([shared, kernel, report, log, first = options_.firstRetryDelay,
                            max = options_.maxRetryDelay](std::stop_token) {
    report();
    auto delay = first;
    bool failing = false;
    // While the network cannot be watched, it is read at every try, so a
    // change still reaches the handler, late but surely.
    auto backOff = [&](const std::string& why) {
      log("Network monitor: " + why + "; trying again in " + std::to_string(delay.count()) + " ms");
      failing = true;
      if (!shared->waitUnlessCancelled(delay)) return false;
      delay = std::min(delay * 2, max);
      report();
      return true;
    };
    while (!shared->cancelled) {
      const int fd = kernel->openSubscription();
      if (fd < 0) {
        if (!backOff("cannot open the netlink socket (" + describeErrno(errno) + ")")) return;
        continue;
      }
      if (failing) {
        log("Network monitor: watching the network again");
        failing = false;
        report();
      }
      std::string why;
      while (why.empty()) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {shared->stopFd, POLLIN, 0}};
        const int ready = kernel->poll(fds, 2, -1);
        if (ready < 0) {
          if (errno == EINTR) continue;
          why = "waiting for network changes failed (" + describeErrno(errno) + ")";
          break;
        }
        if (shared->cancelled || (fds[1].revents & POLLIN)) {
          kernel->close(fd);
          return;
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
          why = "the netlink socket failed";
        } else if (fds[0].revents & POLLIN) {
          if (!kernel->drain(fd)) {
            why = "reading network changes failed (" + describeErrno(errno) + ")";
          } else {
            delay = first;
            report();
          }
        }
      }
      kernel->close(fd);
      if (!backOff(why)) return;
    }
  });
}

void NetlinkPathMonitor::cancel() {
  shared_->cancelled = true;
  if (shared_->stopFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(shared_->stopFd, &one, sizeof one);
  }
}

}  // namespace quendix
