#include "platform/http/linux/NetlinkConnectivityMonitor.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/http/HttpUrl.h"

namespace quendix {

NetlinkConnectivityMonitor::NetlinkConnectivityMonitor() {
  fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd_ < 0) return;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups =
      RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

NetlinkConnectivityMonitor::~NetlinkConnectivityMonitor() {
  if (fd_ >= 0) ::close(fd_);
}

bool NetlinkConnectivityMonitor::canReach(std::string_view host) const {
  return HttpUrl::isLoopbackHost(host) || hasUsableInterface();
}

void NetlinkConnectivityMonitor::drain() {
  if (fd_ < 0) return;
  char buffer[8192];
  while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

bool NetlinkConnectivityMonitor::hasUsableInterface() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return true;  // cannot tell: do not hold requests back
  bool usable = false;
  for (ifaddrs* it = list; it != nullptr && !usable; it = it->ifa_next) {
    if (it->ifa_addr == nullptr) continue;
    const unsigned flags = it->ifa_flags;
    if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0) {
      continue;
    }
    if (it->ifa_addr->sa_family == AF_INET) {
      usable = true;
    } else if (it->ifa_addr->sa_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
      usable = !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
    }
  }
  ::freeifaddrs(list);
  return usable;
}

}  // namespace quendix
