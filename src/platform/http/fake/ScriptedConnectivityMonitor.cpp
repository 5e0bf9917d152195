#include "platform/http/fake/ScriptedConnectivityMonitor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace quendix {

ScriptedConnectivityMonitor::ScriptedConnectivityMonitor(bool reachable)
    : reachable_(reachable), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ScriptedConnectivityMonitor::~ScriptedConnectivityMonitor() {
  if (fd_ >= 0) ::close(fd_);
}

void ScriptedConnectivityMonitor::setReachable(bool reachable) {
  reachable_ = reachable;
  const std::uint64_t one = 1;
  if (fd_ >= 0) {
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
  }
}

bool ScriptedConnectivityMonitor::canReach(std::string_view) const {
  return reachable_;
}

void ScriptedConnectivityMonitor::drain() {
  std::uint64_t value = 0;
  if (fd_ >= 0) {
    [[maybe_unused]] const auto got = ::read(fd_, &value, sizeof value);
  }
}

}  // namespace quendix
