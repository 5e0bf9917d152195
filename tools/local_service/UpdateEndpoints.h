#pragma once

#include "local_service/LocalServiceModule.h"

namespace quendix::local_service {

// GET /updates/<name>: the update feed, its signature and the archives a
// test placed in the data folder's "updates" folder, byte for byte; 404
// for anything else. Faults apply as to any endpoint, so a test can cut a
// download short.
class UpdateEndpoints final : public LocalServiceModule {
 public:
  void install(Router& router) override;
};

}  // namespace quendix::local_service
