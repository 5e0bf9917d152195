#include "platform/http/PathConnectivityMonitor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/http/HttpUrl.h"

namespace quendix {

// Kept apart from the object, so that a report already on its way when the
// object goes still has somewhere harmless to land.
struct PathConnectivityMonitor::Shared {
  std::atomic<bool> satisfied{true};
  int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  ~Shared() {
    if (wakeFd >= 0) ::close(wakeFd);
  }
};

PathConnectivityMonitor::PathConnectivityMonitor(std::unique_ptr<NetworkPathMonitor> monitor)
    : shared_(std::make_shared<Shared>()), monitor_(std::move(monitor)) {
  monitor_->start(queue_, [shared = shared_](NetworkPathStatus status) {
    shared->satisfied = status == NetworkPathStatus::satisfied;
    const std::uint64_t one = 1;
    if (shared->wakeFd >= 0) {
      [[maybe_unused]] const auto written = ::write(shared->wakeFd, &one, sizeof one);
    }
  });
}

PathConnectivityMonitor::~PathConnectivityMonitor() {
  monitor_->cancel();
}

bool PathConnectivityMonitor::canReach(std::string_view host) const {
  return HttpUrl::isLoopbackHost(host) || shared_->satisfied;
}

int PathConnectivityMonitor::wakeFd() const {
  return shared_->wakeFd;
}

void PathConnectivityMonitor::drain() {
  std::uint64_t value = 0;
  if (shared_->wakeFd >= 0) {
    [[maybe_unused]] const auto got = ::read(shared_->wakeFd, &value, sizeof value);
  }
}

}  // namespace quendix
