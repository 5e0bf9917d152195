#pragma once

namespace quendix {

// Whether the machine has a way out to the network right now.
enum class NetworkPathStatus {
  // A usable interface and a route beyond this machine.
  satisfied,
  // No usable route.
  unsatisfied,
  // A route exists only once a connection is brought up (dial-up, VPN on
  // demand). Linux has no such state; kept so that callers handle it.
  requiresConnection,
};

}  // namespace quendix
