#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/JsonDecoding.h"

namespace quendix {

// The service's per-user workspace endpoints as the workspace target store
// uses them, with their answer records. `WorkspaceAPIService` implements
// them over the service; tests use fakes.
//
// A workspace is a team of the service (the wire says "team"). Records
// decode strictly: a required key that is absent or null, or any listed key
// with a value of another type, fails the whole answer; unlisted keys are
// ignored.
//
// The operations block their calling task until the answer is in and
// throw `APIError` on failure. Precondition: not called on the main thread
// (the answers are delivered there).
class WorkspaceEndpoints {
 public:
  struct TeamRef {
    std::string public_id;
    std::optional<std::string> name;
    static TeamRef fromJson(const json::Json& value);
  };
  struct ProjectRef {
    std::string public_id;
    std::optional<std::string> name;
    static ProjectRef fromJson(const json::Json& value);
  };
  struct UserRef {
    std::optional<std::string> public_id;
    std::optional<std::string> email;
    std::optional<std::string> name;
    static UserRef fromJson(const json::Json& value);
  };
  struct TeamListItem {
    std::string public_id;
    std::optional<std::string> name;
    std::optional<bool> is_current;
    std::optional<bool> can_record;
    static TeamListItem fromJson(const json::Json& value);
  };
  struct TeamsData {
    std::optional<TeamRef> current_team;
    std::optional<std::vector<TeamListItem>> teams;
    std::optional<UserRef> user;
    static TeamsData fromJson(const json::Json& value);
  };
  // A remark of the service about the workspace it chose; also carried by
  // the answers of a recording's start and completion.
  struct Notice {
    std::optional<std::string> code;
    std::optional<std::string> message;
    static Notice fromJson(const json::Json& value);
  };
  struct RecordingTargetData {
    TeamRef team;
    std::optional<ProjectRef> project;
    std::optional<Notice> notice;
    static RecordingTargetData fromJson(const json::Json& value);
  };

  virtual ~WorkspaceEndpoints() = default;

  // The user's workspaces, current workspace and account e-mail.
  virtual TeamsData teams() = 0;
  // Makes `teamId` the user's current workspace on the service.
  virtual void setCurrentTeam(const std::string& teamId) = 0;
  // Where the next recording goes: for a web link's workspace and project,
  // or the user's default when neither is given.
  virtual RecordingTargetData recordingTarget(const std::optional<std::string>& teamId,
                                              const std::optional<std::string>& projectId) = 0;
};

}  // namespace quendix
