#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "foundation/DispatchQueue.h"
#include "platform/network_status/NetworkPathStatus.h"

namespace quendix {

// Where a monitor says that it cannot watch the network for the moment
// and when it tries again; the program writes it to its log. Called on the
// monitor's own thread.
using NetworkMonitorLog = std::function<void(std::string_view message)>;

// Watches the machine's network path and reports its status.
//
// After `start` the handler runs on the given queue with the current status
// soon after, then again each time the system signals that the network
// configuration may have changed, whether or not the status itself changed
// (callers that care about changes drop repeats). The queue is kept alive
// while the monitor may still post to it.
//
// `cancel` stops the reports: no handler call starts afterwards. A monitor
// is started at most once. Thread-safe.
class NetworkPathMonitor {
 public:
  using UpdateHandler = std::function<void(NetworkPathStatus)>;

  virtual ~NetworkPathMonitor() = default;

  virtual void start(DispatchQueue& queue, UpdateHandler handler) = 0;
  virtual void cancel() = 0;
};

}  // namespace quendix
