#pragma once

#include <filesystem>

#include "local_service/FaultScript.h"
#include "local_service/RequestLog.h"
#include "local_service/TokenStore.h"

namespace quendix::local_service {

// What the endpoints of the local service share. Every member is
// thread-safe on its own. With a data folder, the sessions and the request
// records carry on from an earlier run over it.
struct ServiceState {
  explicit ServiceState(std::filesystem::path dataFolder, bool requireAuthentication)
      : dataDir(std::move(dataFolder)),
        requireAuth(requireAuthentication),
        tokens(dataDir.empty() ? std::filesystem::path() : dataDir / "sessions.json"),
        requests(dataDir.empty() ? std::filesystem::path() : dataDir / "requests") {}

  const std::filesystem::path dataDir;  // where uploads and records are kept
  const bool requireAuth;               // team and user endpoints want a valid bearer token
  TokenStore tokens;
  FaultScript faults;
  RequestLog requests;
};

}  // namespace quendix::local_service
