#pragma once

#include <memory>

#include "foundation/DispatchQueue.h"
#include "platform/http/ConnectivityMonitor.h"
#include "platform/network_status/NetworkPathMonitor.h"

namespace quendix {

// Reachability as the program's one judge of the network, a
// `NetworkPathMonitor`, sees it: a host can be reached when it is a
// loopback host, or when the path's last report was satisfied (also before
// the first report, so that nothing is held back while the monitor
// starts). Every report makes `wakeFd` readable, whether or not the status
// changed, so waiting sessions check again.
//
// The path monitor reports on the serial queue
// "com.quendix.http.connectivity", which only stores the status and wakes.
// Thread-safe as `ConnectivityMonitor` asks.
class PathConnectivityMonitor final : public ConnectivityMonitor {
 public:
  static constexpr const char* kQueueLabel = "com.quendix.http.connectivity";

  // Starts `monitor` at once; it runs until this object goes away.
  explicit PathConnectivityMonitor(std::unique_ptr<NetworkPathMonitor> monitor);
  ~PathConnectivityMonitor() override;
  PathConnectivityMonitor(const PathConnectivityMonitor&) = delete;
  PathConnectivityMonitor& operator=(const PathConnectivityMonitor&) = delete;

  bool canReach(std::string_view host) const override;
  int wakeFd() const override;
  void drain() override;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  DispatchQueue queue_{kQueueLabel};
  std::unique_ptr<NetworkPathMonitor> monitor_;
};

}  // namespace quendix
