#include "account/WorkspaceAPIService.h"

#include "account/ServiceCall.h"
#include "foundation/IdGuard.h"

namespace quendix {

namespace {}  // namespace

WorkspaceAPIService::WorkspaceAPIService(AuthService& auth,
                                         std::shared_ptr<APIEnvironment> environment)
    : BaseAPIService(std::move(environment)), auth_(auth) {}

std::string WorkspaceAPIService::requireUserId() const {
  const auto userId = auth_.userId();
  if (!userId || userId->empty()) {
    throw APIError::authenticationError("User ID is missing - please sign in again");
  }
  return *userId;
}

std::string WorkspaceAPIService::userBase(const std::string& userId) const {
  return apiBase() + "/app/user/" + percentEncodePathSegment(userId);
}

WorkspaceEndpoints::TeamsData WorkspaceAPIService::teams() {
  const std::string url = userBase(requireUserId()) + "/teams";
  auto envelope = awaitServiceCall<Response<TeamsData>>([&](auto done) {
    request<Response<TeamsData>>(url, HttpMethod::get, std::nullopt, ParameterEncoding::json,
                                 std::nullopt, std::move(done));
  });
  if (envelope.success && envelope.data) return std::move(*envelope.data);
  // "Couldn’t" with the typographic apostrophe, as the other texts shown.
  throw APIError::serverError(
      envelope.message.value_or("Quendix couldn\u2019t load your workspaces."));
}

void WorkspaceAPIService::setCurrentTeam(const std::string& teamId) {
  const std::string url = userBase(requireUserId()) + "/current_team";
  json::Json body = json::Json::object();
  body["team_id"] = teamId;
  auto envelope = awaitServiceCall<Response<EmptyData>>([&](auto done) {
    request<Response<EmptyData>>(url, HttpMethod::put, body, ParameterEncoding::json, std::nullopt,
                                 std::move(done));
  });
  if (envelope.success) return;
  throw APIError::serverError(
      envelope.message.value_or("Quendix couldn\u2019t switch the workspace."));
}

std::string WorkspaceAPIService::recordingTargetURL(
    const std::string& userId, const std::optional<std::string>& teamId,
    const std::optional<std::string>& projectId) const {
  std::string url = userBase(userId) + "/recording-target";
  char separator = '?';
  if (teamId && !teamId->empty()) {
    url += separator + std::string("team_id=") + percentEncodeQueryComponent(*teamId);
    separator = '&';
  }
  if (projectId && !projectId->empty()) {
    url += separator + std::string("project_id=") + percentEncodeQueryComponent(*projectId);
  }
  return url;
}

WorkspaceEndpoints::RecordingTargetData WorkspaceAPIService::recordingTarget(
    const std::optional<std::string>& teamId, const std::optional<std::string>& projectId) {
  const std::string url = recordingTargetURL(requireUserId(), teamId, projectId);
  auto envelope = awaitServiceCall<Response<RecordingTargetData>>([&](auto done) {
    request<Response<RecordingTargetData>>(url, HttpMethod::get, std::nullopt,
                                           ParameterEncoding::json, std::nullopt, std::move(done));
  });
  if (envelope.success && envelope.data && !envelope.data->team.public_id.empty()) {
    return std::move(*envelope.data);
  }
  throw APIError::serverError(
      envelope.message.value_or("Quendix couldn\u2019t find that workspace."));
}

}  // namespace quendix
