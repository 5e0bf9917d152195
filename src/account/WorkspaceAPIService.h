#pragma once

#include <memory>
#include <optional>
#include <string>

#include "account/AuthService.h"
#include "account/WorkspaceEndpoints.h"
#include "api/BaseAPIService.h"

namespace quendix {

// The client of the per-user workspace endpoints:
//  - GET {api}/app/user/{userId}/teams
//  - PUT {api}/app/user/{userId}/current_team  {"team_id": ...}
//  - GET {api}/app/user/{userId}/recording-target[?team_id=..][&project_id=..]
// Every request runs through the request pipeline (bearer token, status
// mapping, refresh, retries). The user id is the signed-in user's,
// percent-encoded as one path segment; without one, nothing is sent and
// authenticationError "User ID is missing - please sign in again" is
// thrown. An answer without "success" true and usable data becomes
// serverError with the service's message or the operation's own text.
//
// No state: calls may overlap freely. Each blocks its task until the
// answer is in (see WorkspaceEndpoints).
class WorkspaceAPIService : public BaseAPIService, public WorkspaceEndpoints {
 public:
  explicit WorkspaceAPIService(AuthService& auth, std::shared_ptr<APIEnvironment> environment);

  TeamsData teams() override;
  void setCurrentTeam(const std::string& teamId) override;
  RecordingTargetData recordingTarget(const std::optional<std::string>& teamId,
                                      const std::optional<std::string>& projectId) override;

  // The recording-target address for the ids (absent or empty ones are
  // left out; no "?" without any).
  std::string recordingTargetURL(const std::string& userId,
                                 const std::optional<std::string>& teamId,
                                 const std::optional<std::string>& projectId) const;

 private:
  std::string userBase(const std::string& userId) const;
  std::string requireUserId() const;

  AuthService& auth_;
};

}  // namespace quendix
