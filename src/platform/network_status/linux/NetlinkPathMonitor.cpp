#include "platform/network_status/linux/NetlinkPathMonitor.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/route.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace quendix {

namespace {

std::string readFile(const char* path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> runningInterfaces() {
  std::set<std::string> names;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return names;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    const unsigned flags = it->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) && it->ifa_name) {
      names.insert(it->ifa_name);
    }
  }
  ::freeifaddrs(list);
  return names;
}

std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace

struct NetlinkPathMonitor::Shared {
  std::atomic<bool> cancelled{false};
  int stopFd = -1;  // eventfd that wakes the task for cancellation
};

NetlinkPathMonitor::NetlinkPathMonitor() : shared_(std::make_shared<Shared>()) {
  shared_->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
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

NetworkPathStatus NetlinkPathMonitor::evaluate(std::string_view ipv4Routes,
                                               std::string_view ipv6Routes,
                                               const std::set<std::string>& running) {
  // IPv4: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
  const auto v4 = lines(ipv4Routes);
  for (std::size_t i = 1; i < v4.size(); ++i) {
    std::istringstream fields(v4[i]);
    std::string iface, destination, gateway, mask, refcnt, use, metric;
    unsigned flags = 0;
    if (!(fields >> iface >> destination >> gateway >> std::hex >> flags >> std::dec >> refcnt >>
          use >> metric >> mask)) {
      continue;
    }
    if (destination == "00000000" && mask == "00000000" && (flags & RTF_UP) &&
        !(flags & RTF_REJECT) && running.contains(iface)) {
      return NetworkPathStatus::satisfied;
    }
  }
  // IPv6: dest prefixlen src srcprefixlen nexthop metric refcnt use flags iface
  for (const auto& line : lines(ipv6Routes)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refcnt, use, iface;
    unsigned flags = 0;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >>
          refcnt >> use >> std::hex >> flags >> iface)) {
      continue;
    }
    if (destination == std::string(32, '0') && prefix == "00" && (flags & RTF_UP) &&
        !(flags & RTF_REJECT) && running.contains(iface)) {
      return NetworkPathStatus::satisfied;
    }
  }
  return NetworkPathStatus::unsatisfied;
}

NetworkPathStatus NetlinkPathMonitor::currentStatus() {
  return evaluate(readFile("/proc/net/route"), readFile("/proc/net/ipv6_route"),
                  runningInterfaces());
}

void NetlinkPathMonitor::start(DispatchQueue& queue, UpdateHandler handler) {
  std::lock_guard lock(mutex_);
  if (task_ || shared_->cancelled) return;

  int netlink = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (netlink >= 0) {
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                        RTMGRP_IPV6_ROUTE;
    if (::bind(netlink, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(netlink);
      netlink = -1;
    }
  }

  auto post = queue.asyncHandle();
  auto shared = shared_;
  auto report = [post, shared, handler = std::move(handler)] {
    const NetworkPathStatus status = currentStatus();
    post([shared, handler, status] {
      if (!shared->cancelled) handler(status);
    });
  };

  task_ = Task<>::detached([shared, netlink, report](std::stop_token) {
    report();
    if (netlink < 0) return;
    pollfd fds[2] = {{netlink, POLLIN, 0}, {shared->stopFd, POLLIN, 0}};
    while (!shared->cancelled) {
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (shared->cancelled || (fds[1].revents & POLLIN)) break;
      if (fds[0].revents & POLLIN) {
        char buffer[8192];
        while (::recv(netlink, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
        report();
      }
    }
    ::close(netlink);
  });
}

void NetlinkPathMonitor::cancel() {
  shared_->cancelled = true;
  if (shared_->stopFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(shared_->stopFd, &one, sizeof one);
  }
}

std::unique_ptr<NetworkPathMonitor> NetworkPathMonitor::system() {
  return std::make_unique<NetlinkPathMonitor>();
}

}  // namespace quendix
