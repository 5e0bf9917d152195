#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundation/LockedValue.h"

namespace quendix {

// The one instance of a service that the program installs at start. Reaching
// it before then is a named error rather than a silent default made over the
// machine. Kept in a never-destroyed static by its owner: queued work may
// still reach it while the process exits.
//
//   InstalledShared<NetworkStatus>& installed() {
//     static NeverDestroyed<InstalledShared<NetworkStatus>> status("network status");
//     return *status;
//   }
template <typename T>
class InstalledShared {
 public:
  // `what` names the service in the errors ("the <what> is used before ...").
  explicit InstalledShared(const char* what) : what_(what) {}

  void install(std::shared_ptr<T> instance) {
    if (!instance) throw std::invalid_argument("the " + what_ + " installed is null");
    instance_.set(std::move(instance));
  }

  std::shared_ptr<T> get() const {
    auto instance = instance_.get();
    if (!instance) {
      throw std::logic_error("the " + what_ + " is used before the program installed it");
    }
    return instance;
  }

 private:
  std::string what_;
  LockedValue<std::shared_ptr<T>> instance_;
};

}  // namespace quendix
