#include "account/AuthAPIService.h"

#include <chrono>

#include "foundation/Clock.h"
#include "foundation/IdGuard.h"
#include "logging/Logger.h"
#include "platform/http/HttpUrl.h"

namespace quendix {

namespace {

long long elapsedMilliseconds(Clock::WallTime start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::current().wallNow() - start)
      .count();
}

}  // namespace

AuthAPIService::AuthData AuthAPIService::AuthData::fromJson(const json::Json& value) {
  const auto& o = jsondecode::object(value, "The refresh answer");
  return {jsondecode::requiredString(o, "token"), jsondecode::requiredString(o, "user_id"),
          jsondecode::optionalString(o, "team_id"), jsondecode::optionalString(o, "refresh_token")};
}

AuthAPIService::AuthAPIService(AuthService& auth, KeychainService& keychain,
                               std::shared_ptr<APIEnvironment> environment)
    : BaseAPIService(std::move(environment)), auth_(auth), keychain_(keychain) {}

void AuthAPIService::refreshToken(ResultCompletion completion) {
  authQueue_.async([this, completion = std::move(completion)]() mutable {
    performTokenRefresh(std::move(completion));
  });
}

void AuthAPIService::performTokenRefresh(ResultCompletion completion) {
  if (!auth_.isSignedIn()) {
    Logger::info("User is no longer signed in, skipping token refresh");
    completion(Result::failure(APIError::authenticationError("User is no longer authenticated")));
    return;
  }
  const std::int64_t generation = auth_.sessionGeneration();
  Logger::info("Attempting to refresh access token");
  const std::string device = auth_.deviceName();

  std::string refreshToken;
  try {
    refreshToken = keychain_.loadString(KeychainService::kRefreshTokenKey);
  } catch (const KeychainService::KeychainError& error) {
    if (error.kind() == KeychainService::KeychainError::Kind::itemNotFound) {
      Logger::error("No refresh token available for refresh operation");
      completion(Result::failure(APIError::authenticationError("No refresh token available")));
    } else {
      Logger::error(std::string("Failed to retrieve refresh token: ") + error.what());
      completion(
          Result::failure(APIError::authenticationError("Failed to retrieve refresh token")));
    }
    return;
  }

  json::Json body = json::Json::object();
  body["device"] = device;
  try {
    body["current_token"] = keychain_.loadString(KeychainService::kAccessTokenKey);
    Logger::info("Including current access token in refresh request");
  } catch (const KeychainService::KeychainError&) {
    Logger::info("No current access token available for refresh request");
  }
  const HttpHeaders headers{{"Authorization", "Bearer " + refreshToken}};
  Logger::info("Sending token refresh request with device: " + device);

  HttpRequest request;
  try {
    request = encodeRequest(apiBase() + "/auth/token/refresh", HttpMethod::post, body,
                            ParameterEncoding::json, headers);
  } catch (const HttpClientFailure& failure) {
    DispatchQueue::main().async([this, failure, generation, completion] {
      failWithTransportError<Response<AuthData>>(
          failure, std::nullopt,
          [this, generation, completion](APIResult<Response<AuthData>> result) {
            handleRefreshResult(std::move(result), generation, completion);
          });
    });
    return;
  }
  refreshTokenRequest(std::move(request),
                      [this, generation, completion](APIResult<Response<AuthData>> result) {
                        handleRefreshResult(std::move(result), generation, completion);
                      });
}

void AuthAPIService::refreshTokenRequest(
    HttpRequest request, BaseAPIService::Completion<Response<AuthData>> completion) {
  const Clock::WallTime start = Clock::current().wallNow();
  const std::string target =
      std::string(httpMethodName(request.method)) + " " + HttpUrl::forLog(request.url);
  DataRequest::send(defaultSession(), std::move(request), jsonDecoder<Response<AuthData>>(),
                    [start, target, completion = std::move(completion)](DataResponse response) {
                      Logger::info("API Response: " + target + " took " +
                                   std::to_string(elapsedMilliseconds(start)) + "ms");
                      handleRefreshTokenResponse(response, completion);
                    });
}

void AuthAPIService::handleRefreshTokenResponse(
    const DataResponse& response, BaseAPIService::Completion<Response<AuthData>> completion) {
  using R = APIResult<Response<AuthData>>;
  if (response.response && !response.response->isSuccess()) {
    const int status = response.response->statusCode;
    const auto message = serverMessage(response.data);
    switch (status) {
      case 401:
        Logger::error("Refresh token is invalid or expired");
        return completion(
            R::failure(APIError::authenticationError("Refresh token is invalid or expired")));
      case 400:
        return completion(R::failure(APIError::badRequest(message.value_or("Bad request"))));
      case 403:
        return completion(
            R::failure(APIError::authenticationError(message.value_or("Forbidden access"))));
      case 404:
        return completion(
            R::failure(APIError::serverError(message.value_or("Resource not found"))));
      case 422:
        return failWithValidationError<Response<AuthData>>(response.data, completion);
      case 429:
        return completion(
            R::failure(APIError::rateLimitError(message.value_or("Rate limit exceeded"))));
      default:
        break;
    }
    if (status >= 500 && status <= 599) {
      return completion(
          R::failure(APIError::serverError(message.value_or("Internal server error"))));
    }
    return completion(R::failure(APIError::serverError(message.value_or("Unknown server error"))));
  }
  if (response.failure) {
    return failWithTransportError<Response<AuthData>>(*response.failure, response.data, completion);
  }
  completion(R::success(std::any_cast<Response<AuthData>>(response.value)));
}

void AuthAPIService::handleRefreshResult(APIResult<Response<AuthData>> result,
                                         std::int64_t generation, ResultCompletion completion) {
  if (!result) {
    Logger::error("Token refresh API error: " + result.error().errorDescription());
    if (auth_.sessionGeneration() == generation) {
      completion(Result::failure(result.error()));
    } else {
      completion(Result::failure(APIError::custom(kSessionChangedMessage)));
    }
    return;
  }
  const Response<AuthData>& envelope = result.value();
  if (!envelope.success || !envelope.data || envelope.data->token.empty() ||
      envelope.data->user_id.empty()) {
    const std::string message =
        envelope.message.value_or("Token refresh failed - invalid response data");
    Logger::error("Token refresh failed: " + message);
    completion(Result::failure(APIError::serverError(message)));
    return;
  }
  const AuthData& data = *envelope.data;
  Logger::success("Token refresh successful");
  if (auth_.applyRefreshedTokens(data.token, data.user_id, data.refresh_token, generation)) {
    completion(Result::success(true));
    return;
  }
  // The tokens belong to no session any more: end them at the service.
  signOut(data.token, data.refresh_token, [](Result) {});
  completion(Result::failure(APIError::custom(kSessionChangedMessage)));
}

void AuthAPIService::signOut(std::optional<std::string> accessToken,
                             std::optional<std::string> refreshToken, ResultCompletion completion) {
  Logger::info("Initiating user sign out");
  if (accessToken) {
    const bool haveBoth = refreshToken.has_value();
    revoke(*accessToken, refreshToken,
           [this, haveBoth, refreshToken, completion](Result result, bool answered401) {
             if (answered401 && haveBoth) {
               Logger::info(
                   "Access token already expired \u2014 revoking the refresh token with itself");
               revoke(*refreshToken, refreshToken,
                      [completion](Result second, bool) { completion(std::move(second)); });
               return;
             }
             completion(std::move(result));
           });
    return;
  }
  if (refreshToken) {
    revoke(*refreshToken, refreshToken,
           [completion](Result result, bool) { completion(std::move(result)); });
    return;
  }
  Logger::warning("No token to revoke during sign out");
  completion(Result::success(true));
}

void AuthAPIService::revoke(const std::string& bearer,
                            const std::optional<std::string>& refreshToken,
                            RevokeCompletion completion) {
  std::optional<json::Json> body;
  if (refreshToken) {
    body = json::Json::object();
    (*body)["refresh_token"] = *refreshToken;
  } else {
    Logger::warning("No refresh token found during sign out - proceeding without it");
  }
  const HttpHeaders headers{{"Authorization", "Bearer " + bearer}};
  const std::string url = apiBase() + "/auth/token/revoke";
  const Clock::WallTime start = Clock::current().wallNow();

  HttpRequest request;
  try {
    request = encodeRequest(url, HttpMethod::post, body, ParameterEncoding::json, headers);
  } catch (const HttpClientFailure& failure) {
    DispatchQueue::main().async([failure, completion] {
      Logger::error(std::string("Sign out API error: ") + failure.what());
      completion(
          Result::failure(APIError::networkError(std::make_shared<HttpClientFailure>(failure))),
          false);
    });
    return;
  }
  DataRequest::send(
      defaultSession(), std::move(request), jsonDecoder<Response<EmptyData>>(),
      [url, start, completion](DataResponse response) {
        Logger::info("API Response: POST " + HttpUrl::forLog(url) + " took " +
                     std::to_string(elapsedMilliseconds(start)) + "ms");
        if (response.response && !response.response->isSuccess()) {
          const int status = response.response->statusCode;
          if (status == 403) {
            Logger::info("Forbidden during sign out - treating as success");
            return completion(Result::success(true), false);
          }
          if (status == 401) {
            Logger::info(
                "Received 401 during sign out - token already expired, treating as success");
            return completion(Result::success(true), true);
          }
          std::string message = "Sign out failed";
          if (response.data) {
            try {
              if (auto m = decodeJsonBody<ErrorResponse>(*response.data).message) message = *m;
            } catch (const JsonDecodingError&) {
            }
          }
          Logger::error("Sign out failed: " + message);
          return completion(Result::failure(APIError::serverError(message)), false);
        }
        if (response.failure) {
          Logger::error(std::string("Sign out API error: ") + response.failure->what());
          return completion(Result::failure(APIError::networkError(
                                std::make_shared<HttpClientFailure>(*response.failure))),
                            false);
        }
        const auto& envelope = std::any_cast<const Response<EmptyData>&>(response.value);
        if (envelope.success) {
          Logger::success("User signed out successfully");
          return completion(Result::success(true), false);
        }
        const std::string message = envelope.message.value_or("Sign out failed");
        Logger::error("Sign out failed: " + message);
        completion(Result::failure(APIError::serverError(message)), false);
      });
}

void AuthAPIService::validateToken(ResultCompletion completion) {
  const auto userId = auth_.userId();
  if (!userId) {
    Logger::error("Cannot validate token: No user ID available");
    completion(
        Result::failure(APIError::authenticationError("No user ID available for validation")));
    return;
  }
  Logger::info("Validating token for user: " + *userId);
  // The id comes from outside: it stays one path segment whatever it holds.
  request<Response<EmptyData>>(
      apiBase() + "/auth/user/" + percentEncodePathSegment(*userId) + "/token/validate",
      HttpMethod::get, std::nullopt, ParameterEncoding::json, std::nullopt,
      [completion](APIResult<Response<EmptyData>> result) {
        if (!result) {
          Logger::error("Token validation API error: " + result.error().errorDescription());
          return completion(Result::failure(result.error()));
        }
        if (!result.value().success) {
          const std::string message = result.value().message.value_or("Token validation failed");
          Logger::error("Token validation failed: " + message);
          return completion(Result::failure(APIError::authenticationError(message)));
        }
        Logger::success("Token validation successful");
        completion(Result::success(true));
      });
}

}  // namespace quendix
