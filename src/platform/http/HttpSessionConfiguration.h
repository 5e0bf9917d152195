#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace quendix {

class ConnectivityMonitor;

// The settings of one HTTP session, fixed when the session is made.
struct HttpSessionConfiguration {
  // A name for the session's thread and for diagnostics.
  std::string label = "http";
  // Longest wait for more data (also covers connecting and waiting for the
  // first byte of the answer). When it runs out the request fails with
  // `timedOut`.
  std::chrono::milliseconds requestTimeout{std::chrono::seconds(60)};
  // Longest a whole transfer may take, from the moment it is handed to the
  // session, waiting for connectivity included.
  std::chrono::milliseconds resourceTimeout{std::chrono::seconds(60)};
  // Simultaneous connections to one host; further requests queue.
  std::size_t maxConnectionsPerHost = 6;
  // When there is no network, hold requests until there is (up to the
  // resource time-out) instead of failing them at once.
  bool waitsForConnectivity = false;
  // Let requests share a connection (HTTP/2 multiplexing where the server
  // offers it).
  bool multiplexing = false;
  // Where reachability comes from (the program's is over the machine's
  // network path); null watches nothing: every host counts as reachable.
  std::shared_ptr<ConnectivityMonitor> connectivity;
};

}  // namespace quendix
