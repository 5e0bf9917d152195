#pragma once

#include "local_service/LocalServiceModule.h"

namespace quendix::local_service {

// Endpoints for tests that run the service as a separate process. They are
// neither recorded nor subject to faults.
//  POST   /__control/faults         a fault (or a list of them), see Fault::fromJson
//  DELETE /__control/faults         removes every fault
//  POST   /__control/sessions       {"user_id", "team_id"?} -> a new token pair
//  POST   /__control/sessions/expire-access   every access token stops working
//  GET    /__control/requests       the recorded requests (?path=<regex> filters)
//  DELETE /__control/requests       forgets them and resets the counters
//  GET    /__control/stats          {"max_in_flight", "connections"}
class ControlEndpoints final : public LocalServiceModule {
 public:
  void install(Router& router) override;
};

}  // namespace quendix::local_service
