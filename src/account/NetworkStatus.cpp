#include "account/NetworkStatus.h"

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

}  // namespace quendix
