#pragma once

#include "local_service/LocalServiceModule.h"

namespace quendix::local_service {

// /__test/echo (GET, POST, PUT, PATCH, DELETE): answers 200 with what it
// received: {"method", "path", "target", "headers", "body_size", "parts"}
// and an "etag" header (written in lower case on purpose) holding a quoted
// checksum of the body, as storage services answer a part upload. A plain
// target for HTTP-layer tests; faults apply to it like to any endpoint.
class DiagnosticEndpoints final : public LocalServiceModule {
 public:
  void install(Router& router) override;
};

}  // namespace quendix::local_service
