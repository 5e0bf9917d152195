#include "account/UserAPIService.h"

#include "account/ServiceCall.h"
#include "foundation/IdGuard.h"
#include "logging/Logger.h"

namespace quendix {

UserAPIService::UserAPIService(AuthService& auth, ConsentSink consentSink,
                               std::shared_ptr<APIEnvironment> environment)
    : BaseAPIService(std::move(environment)), auth_(auth), consentSink_(std::move(consentSink)) {}

void UserAPIService::getCurrentUserTeam(TeamCompletion completion) {
  using R = APIResult<CurrentUserTeam>;
  const auto userId = auth_.userId();
  if (!userId) {
    Logger::error("Cannot get user team: No user ID available");
    completion(
        R::failure(APIError::authenticationError("User ID is missing - please sign in again")));
    return;
  }
  if (userId->empty()) {
    Logger::error("Cannot get user team: User ID is empty");
    completion(R::failure(APIError::authenticationError("Invalid user ID - please sign in again")));
    return;
  }
  const std::string id = *userId;
  const std::string url = apiBase() + "/app/user/" + percentEncodePathSegment(id) + "/current_team";
  Logger::info("Fetching current team for user: " + id);
  auto sink = consentSink_;
  request<Response<CurrentUserTeam>>(
      url, HttpMethod::get, std::nullopt, ParameterEncoding::json, std::nullopt,
      [id, sink, completion](APIResult<Response<CurrentUserTeam>> result) {
        if (!result) {
          Logger::error("User team API error: " + result.error().errorDescription());
          return completion(R::failure(result.error()));
        }
        const auto& envelope = result.value();
        if (!envelope.success || !envelope.data) {
          const std::string message =
              envelope.message.value_or("Failed to retrieve user team information");
          Logger::error("Failed to get user team: " + message);
          return completion(R::failure(APIError::serverError(message)));
        }
        const CurrentUserTeam& team = *envelope.data;
        // The answer is handled for the user it was asked for, even when
        // the session changed meanwhile.
        if (sink) sink(team.recordingConsent, id);
        if (team.publicId.empty() || team.name.empty()) {
          Logger::error("Invalid team data received from server");
          return completion(
              R::failure(APIError::serverError("Invalid team data received from server")));
        }
        Logger::success("Successfully retrieved user team: " + team.name);
        completion(R::success(team));
      });
}

CurrentUserTeam UserAPIService::getCurrentUserTeam() {
  return awaitServiceCall<CurrentUserTeam>(
      [this](auto done) { getCurrentUserTeam(TeamCompletion(std::move(done))); });
}

void UserAPIService::refreshCurrentUserTeam() {
  getCurrentUserTeam([](APIResult<CurrentUserTeam>) {});
}

RecordingServerConsent UserAPIService::updateRecordingConsent(const std::string& userId,
                                                              std::int64_t version, bool agreed) {
  const std::string url =
      apiBase() + "/app/user/" + percentEncodePathSegment(userId) + "/recording-consent";
  json::Json body = json::Json::object();
  body["version"] = version;
  body["agreed"] = agreed;
  body["platform"] = "mac";
  auto envelope = awaitServiceCall<Response<RecordingConsentData>>([&](auto done) {
    request<Response<RecordingConsentData>>(url, HttpMethod::put, body, ParameterEncoding::json,
                                            std::nullopt, std::move(done));
  });
  if (!envelope.success) {
    throw APIError::serverError(envelope.message.value_or("Recording agreement not saved"));
  }
  if (envelope.data && envelope.data->recording_consent) {
    return RecordingServerConsent::agreed(envelope.data->recording_consent->version);
  }
  return RecordingServerConsent::none();
}

}  // namespace quendix
