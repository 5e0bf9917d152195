#include "account/NetworkStatus.h"

#include <stdexcept>

#include "foundation/InstalledShared.h"
#include "foundation/NeverDestroyed.h"

namespace quendix {

NetworkStatus::NetworkStatus(std::unique_ptr<NetworkPathMonitor> monitor)
    : isOnline_(std::make_shared<Published<bool>>(true)), monitor_(std::move(monitor)) {
  std::weak_ptr<Published<bool>> weak = isOnline_;
  monitor_->start(queue_, [weak](NetworkPathStatus status) {
    const bool online = status == NetworkPathStatus::satisfied;
    DispatchQueue::main().async([weak, online] {
      if (auto flag = weak.lock()) flag->set(online);
    });
  });
}

NetworkStatus::~NetworkStatus() {
  monitor_->cancel();
}

namespace {

InstalledShared<NetworkStatus>& installedStatus() {
  static NeverDestroyed<InstalledShared<NetworkStatus>> status("network status");
  return *status;
}

}  // namespace

void NetworkStatus::installShared(std::shared_ptr<NetworkStatus> status) {
  installedStatus().install(std::move(status));
}

NetworkStatus& NetworkStatus::shared() {
  return *installedStatus().get();
}

}  // namespace quendix
