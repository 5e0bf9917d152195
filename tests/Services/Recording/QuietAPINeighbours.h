#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Services/Recording/RecordingAPIManager.h"
#include "account/UserEndpoints.h"
#include "recording_session/RecordingState.h"

namespace quendix::test {

// The API manager's neighbours over the case's service, users and state,
// with no workspace store or target selection to tell. `service` is read
// when the manager asks for it.
inline RecordingAPIManager::Neighbours quietAPINeighbours(
    const std::shared_ptr<RecordingAPIService>& service, UserEndpoints& users,
    RecordingState& state) {
  RecordingAPIManager::Neighbours n;
  n.service = [&service]() -> RecordingAPIService& { return *service; };
  n.users = [&users]() -> UserEndpoints& { return users; };
  n.state = [&state]() -> RecordingState& { return state; };
  n.setPendingStartNotice = [](std::optional<std::string>) {};
  n.refreshWorkspaces = [] {};
  n.clearTargetSelection = [] {};
  return n;
}

}  // namespace quendix::test
