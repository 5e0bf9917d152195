#include "account/NetworkStatus.h"

#include <stdexcept>

#include "foundation/LockedValue.h"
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

LockedValue<std::shared_ptr<NetworkStatus>>& installedStatus() {
  static NeverDestroyed<LockedValue<std::shared_ptr<NetworkStatus>>> status;
  return *status;
}

}  // namespace

void NetworkStatus::installShared(std::shared_ptr<NetworkStatus> status) {
  if (!status) throw std::invalid_argument("the network status installed is null");
  installedStatus().set(std::move(status));
}

NetworkStatus& NetworkStatus::shared() {
  const auto status = installedStatus().get();
  if (!status) throw std::logic_error("the network status is used before the program installed it");
  return *status;
}

}  // namespace quendix
