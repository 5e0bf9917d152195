#pragma once

#include <memory>

#include "foundation/DispatchQueue.h"
#include "foundation/Published.h"
#include "platform/network_status/NetworkPathMonitor.h"

namespace quendix {

// Whether this machine is online: one published flag, true from creation until the path monitor's
// first report, then true exactly when the last reported path was satisfied.
//
// The monitor reports on the serial queue "com.quendix.network-status";
// each report is handed to the main queue, where `isOnline` is assigned
// (also when the value is unchanged, so subscribers that want changes drop
// repeats). Reports that arrive after the object is gone do nothing.
//
// Read and subscribe on the main thread.
class NetworkStatus {
 public:
  static constexpr const char* kQueueLabel = "com.quendix.network-status";

  // Starts `monitor` at once; it runs until this object goes away.
  explicit NetworkStatus(std::unique_ptr<NetworkPathMonitor> monitor);
  ~NetworkStatus();
  NetworkStatus(const NetworkStatus&) = delete;
  NetworkStatus& operator=(const NetworkStatus&) = delete;

  // The flag lives behind a shared handle so that a report already on its
  // way to the main queue can tell whether the object still exists.
  Published<bool>& isOnline() { return *isOnline_; }

 private:
  std::shared_ptr<Published<bool>> isOnline_;
  DispatchQueue queue_{kQueueLabel};
  std::unique_ptr<NetworkPathMonitor> monitor_;
};

}  // namespace quendix
