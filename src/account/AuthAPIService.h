#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "account/AuthService.h"
#include "account/AuthServiceEndpoints.h"
#include "account/KeychainService.h"
#include "api/BaseAPIService.h"
#include "foundation/DispatchQueue.h"

namespace quendix {

// The client of the service's three authentication endpoints:
//  - POST {api}/auth/token/refresh: trades the refresh token for a new
//    access token (the refresh token is the bearer);
//  - POST {api}/auth/token/revoke: ends a session's tokens at sign-out;
//  - GET {api}/auth/user/{userId}/token/validate: is the access token
//    still accepted.
//
// The refresh and the revocation go straight to the default session,
// without the request pipeline's retries and token handling; the
// validation goes through the pipeline.
//
// A refresh carries the session generation from its start to its answer:
// an answer (or a failure) that lands after the session changed reports
// custom "The session changed while the token was refreshed" and never
// touches the new session; a successful but stale answer's tokens are
// revoked at the service.
//
// Threads: refreshes are prepared on the serial queue "com.quendix.auth";
// answers are delivered on the main queue; refusals before any request
// complete on the auth queue; a validation without a user id completes on
// the caller's thread. Neither tokens nor refresh tokens reach a log line.
class AuthAPIService : public BaseAPIService, public AuthServiceEndpoints {
 public:
  // The data of a refresh answer.
  struct AuthData {
    std::string token;
    std::string user_id;
    std::optional<std::string> team_id;
    std::optional<std::string> refresh_token;
    static AuthData fromJson(const json::Json& value);
  };
  using ResultCompletion = std::function<void(Result)>;
  using RevokeCompletion = std::function<void(Result, bool answered401)>;

  static constexpr const char* kAuthQueueLabel = "com.quendix.auth";
  static constexpr const char* kSessionChangedMessage =
      "The session changed while the token was refreshed";

  AuthAPIService(AuthService& auth, KeychainService& keychain,
                 std::shared_ptr<APIEnvironment> environment);

  // Starts a refresh on the auth queue and returns at once.
  void refreshToken(ResultCompletion completion);
  // The body of the refresh (on the auth queue).
  void performTokenRefresh(ResultCompletion completion);
  void signOut(std::optional<std::string> accessToken, std::optional<std::string> refreshToken,
               ResultCompletion completion) override;
  void revoke(const std::string& bearer, const std::optional<std::string>& refreshToken,
              RevokeCompletion completion);
  void validateToken(ResultCompletion completion) override;

  // The answer of a refresh request, judged by status (on the main queue).
  static void handleRefreshTokenResponse(const DataResponse& response,
                                         BaseAPIService::Completion<Response<AuthData>> completion);
  // What a refresh answer means for the session of `generation`.
  void handleRefreshResult(APIResult<Response<AuthData>> result, std::int64_t generation,
                           ResultCompletion completion);

  DispatchQueue& authQueue() { return authQueue_; }

 private:
  void refreshTokenRequest(HttpRequest request,
                           BaseAPIService::Completion<Response<AuthData>> completion);

  AuthService& auth_;
  KeychainService& keychain_;
  DispatchQueue authQueue_{kAuthQueueLabel};
  std::mutex authLock_;  // declared with the service; no operation takes it
};

}  // namespace quendix
