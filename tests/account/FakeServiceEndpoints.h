#pragma once

#include "account/ScriptedCall.h"
#include "account/UserEndpoints.h"
#include "account/WorkspaceEndpoints.h"

namespace quendix::test {

inline std::string describeIds(const std::optional<std::string>& team,
                               const std::optional<std::string>& project) {
  return "team=" + team.value_or("-") + " project=" + project.value_or("-");
}

class FakeWorkspaceEndpoints final : public WorkspaceEndpoints {
 public:
  TeamsData teams() override { return teamsCall(""); }
  void setCurrentTeam(const std::string& teamId) override { switchCall(teamId); }
  RecordingTargetData recordingTarget(const std::optional<std::string>& teamId,
                                      const std::optional<std::string>& projectId) override {
    return targetCall(describeIds(teamId, projectId));
  }

  ScriptedCall<TeamsData> teamsCall;
  ScriptedCall<bool> switchCallScript;
  ScriptedCall<RecordingTargetData> targetCall;

 private:
  void switchCall(const std::string& teamId) { switchCallScript(teamId); }
};

class FakeUserEndpoints final : public UserEndpoints {
 public:
  CurrentUserTeam getCurrentUserTeam() override { return teamCall(""); }
  RecordingServerConsent updateRecordingConsent(const std::string& userId, std::int64_t version,
                                                bool agreed) override {
    return consentCall(userId + " v" + std::to_string(version) +
                       (agreed ? " agreed" : " withdrawn"));
  }

  ScriptedCall<CurrentUserTeam> teamCall;
  ScriptedCall<RecordingServerConsent> consentCall;
};

}  // namespace quendix::test
