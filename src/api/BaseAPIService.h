#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/APIEmptyData.h"
#include "api/APIEnvironment.h"
#include "api/APIError.h"
#include "api/APIErrorResponse.h"
#include "api/APIResponse.h"
#include "api/APIResult.h"
#include "api/APIValidationErrorResponse.h"
#include "api/DataRequest.h"
#include "api/DataResponse.h"
#include "api/ParameterEncoding.h"
#include "foundation/Json.h"
#include "platform/http/HttpHeaders.h"

namespace quendix {

// The base of every class that talks to the service (auth, user,
// workspace, recording, problem reports). It holds what their calls share:
// the service's addresses and sessions (through its `APIEnvironment`), the
// bearer header of the signed-in user, the request pipeline with its
// transport retries, the classification of failed answers, and the
// handling of 401 answers (one shared token refresh, one replay, or the
// local sign-out).
//
// A JSON call:
//
//   using Envelope = BaseAPIService::Response<StartRecordingData>;
//   request<Envelope>(apiBase() + "/app/team/" + team + "/recording/v2/start",
//                     HttpMethod::post, body, ParameterEncoding::json, std::nullopt,
//                     [](APIResult<Envelope> result) { ... });
//
// Guarantees of `request`: the completion runs exactly once, on the main
// queue, with the decoded body or one APIError. Failures that a retry may
// cure (networkError, serverError, timeout) are sent again up to three
// times, after 1, 2 and 4 seconds on `Clock::current()`; the call cannot be
// cancelled. Addresses in log lines are shown without their query.
//
// The service object has no state of its own beyond its environment:
// callbacks keep the environment alive, never the service object, so a
// service may go away while its calls run.
class BaseAPIService {
 public:
  using APIError = quendix::APIError;
  template <typename T>
  using Response = APIResponse<T>;
  using EmptyData = APIEmptyData;
  using ErrorResponse = APIErrorResponse;
  using ValidationErrorResponse = APIValidationErrorResponse;
  template <typename T>
  using Completion = std::function<void(APIResult<T>)>;

  using AnyResult = APIResult<std::any>;
  using AnyCompletion = std::function<void(AnyResult)>;

  // At most three retries, so at most four attempts per call.
  static constexpr int maxRetryAttempts = 3;
  // The replay marker, set to "true" on a request sent again after a
  // token refresh.
  static constexpr const char* kTokenRefreshedHeader = "X-Quendix-Token-Refreshed";

  explicit BaseAPIService(std::shared_ptr<APIEnvironment> environment);
  virtual ~BaseAPIService();

  const std::shared_ptr<APIEnvironment>& environment() const { return environment_; }
  const std::string& apiBase() const { return environment_->apiBase(); }
  const std::string& webBase() const { return environment_->webBase(); }
  HttpSession& defaultSession() const { return environment_->defaultSession(); }
  HttpSession& uploadSession() const { return environment_->uploadSession(); }

  // The bearer header of the signed-in user ("Authorization: Bearer
  // <token>"), or nothing when signed out locally or no usable token is
  // stored. Reads the credential store on every call; any thread.
  std::optional<HttpHeaders> headers() const;

  // --- The request pipeline ---------------------------------------------

  // One JSON call. `headers`, when given, replace the default headers for
  // every attempt; when absent each attempt reads `headers()` afresh.
  template <JsonDecodable T>
  void request(std::string url, HttpMethod method, std::optional<json::Json> parameters,
               ParameterEncoding encoding, std::optional<HttpHeaders> headers,
               Completion<T> completion) const {
    requestAny(environment_,
               makeCall(std::move(url), method, std::move(parameters), encoding, std::move(headers),
                        jsonDecoder<T>()),
               erase<T>(std::move(completion)));
  }

  // One attempt of a call (`request` starts with 0).
  template <JsonDecodable T>
  void performRequestWithRetry(std::string url, HttpMethod method,
                               std::optional<json::Json> parameters, ParameterEncoding encoding,
                               std::optional<HttpHeaders> headers, int attemptCount,
                               Completion<T> completion) const {
    performAttempt(environment_,
                   makeCall(std::move(url), method, std::move(parameters), encoding,
                            std::move(headers), jsonDecoder<T>()),
                   attemptCount, erase<T>(std::move(completion)));
  }

  // --- Failure classification -------------------------------------------

  // A status outside 200-299 becomes one APIError; 401 goes to
  // `handleTokenExpiration`. Calls the completion once, synchronously but
  // for 401.
  template <JsonDecodable T>
  void handleErrorStatus(int status, const std::optional<std::string>& data,
                         const DataResponse& response, Completion<T> completion) const {
    handleErrorStatusAny(environment_, status, data, response, jsonDecoder<T>(),
                         erase<T>(std::move(completion)));
  }
  template <JsonDecodable T>
  static void failWithValidationError(const std::optional<std::string>& data,
                                      Completion<T> completion) {
    failWithValidationErrorAny(data, erase<T>(std::move(completion)));
  }
  template <JsonDecodable T>
  static void failWithTransportError(const HttpClientFailure& failure,
                                     const std::optional<std::string>& data,
                                     Completion<T> completion) {
    failWithTransportErrorAny(failure, data, erase<T>(std::move(completion)));
  }
  // Routes a whole response: a status outside 200-299 to
  // `handleErrorStatus`, a client failure to `failWithTransportError`, a
  // decoded value to success.
  template <JsonDecodable T>
  void handleResponse(const DataResponse& response, Completion<T> completion) const {
    handleResponseAny(environment_, response, jsonDecoder<T>(), erase<T>(std::move(completion)));
  }

  // --- 401 answers ------------------------------------------------------

  // Owns the completion from here on and calls it exactly once, on the
  // main queue: after a replay, a sign-out, or with the refresh's error.
  template <JsonDecodable T>
  void handleTokenExpiration(const DataResponse& response, Completion<T> completion) const {
    handleTokenExpirationAny(environment_, response, jsonDecoder<T>(),
                             erase<T>(std::move(completion)));
  }
  template <JsonDecodable T>
  void replayWithRefreshedToken(const DataResponse& response, Completion<T> completion) const {
    replayAny(environment_, response, jsonDecoder<T>(), erase<T>(std::move(completion)));
  }
  template <JsonDecodable T>
  void handleAuthenticationFailure(Completion<T> completion) const {
    handleAuthenticationFailureAny(environment_, erase<T>(std::move(completion)));
  }
  // Main queue: tells the shell that the session ended and schedules
  // `resetAuthenticationFailureFlag` 10 s later.
  static void markSessionEndedAndScheduleReset(const std::shared_ptr<APIEnvironment>& environment);
  static void resetAuthenticationFailureFlag(APIEnvironment& environment);

  // --- Reading errors ---------------------------------------------------

  static bool isNetworkConnectivityError(const APIError& error);
  // The server's human-readable message in an error body.
  static std::optional<std::string> serverMessage(const std::optional<std::string>& data);
  // The server's machine-readable reason in an error body.
  static std::optional<std::string> serverErrorCode(const std::optional<std::string>& data);

  // --- Type-erased core (the templates above forward here) ---------------

  struct Call {
    std::string url;
    HttpMethod method = HttpMethod::get;
    std::optional<json::Json> parameters;
    ParameterEncoding encoding = ParameterEncoding::json;
    std::optional<HttpHeaders> headers;
    AnyDecoder decoder;
  };
  static Call makeCall(std::string url, HttpMethod method, std::optional<json::Json> parameters,
                       ParameterEncoding encoding, std::optional<HttpHeaders> headers,
                       AnyDecoder decoder);
  template <typename T>
  static AnyCompletion erase(Completion<T> completion) {
    return [completion = std::move(completion)](AnyResult result) {
      if (result) {
        completion(APIResult<T>::success(std::any_cast<T>(std::move(result).value())));
      } else {
        completion(APIResult<T>::failure(result.error()));
      }
    };
  }

  static void requestAny(std::shared_ptr<APIEnvironment> environment, Call call,
                         AnyCompletion completion);
  static void performAttempt(std::shared_ptr<APIEnvironment> environment, Call call,
                             int attemptCount, AnyCompletion completion);
  static void handleErrorStatusAny(const std::shared_ptr<APIEnvironment>& environment, int status,
                                   const std::optional<std::string>& data,
                                   const DataResponse& response, AnyDecoder decoder,
                                   AnyCompletion completion);
  static void failWithValidationErrorAny(const std::optional<std::string>& data,
                                         const AnyCompletion& completion);
  static void failWithTransportErrorAny(const HttpClientFailure& failure,
                                        const std::optional<std::string>& data,
                                        const AnyCompletion& completion);
  static void handleResponseAny(const std::shared_ptr<APIEnvironment>& environment,
                                const DataResponse& response, AnyDecoder decoder,
                                AnyCompletion completion);
  static void handleTokenExpirationAny(const std::shared_ptr<APIEnvironment>& environment,
                                       const DataResponse& response, AnyDecoder decoder,
                                       AnyCompletion completion);
  static void replayAny(const std::shared_ptr<APIEnvironment>& environment,
                        const DataResponse& response, AnyDecoder decoder, AnyCompletion completion);
  static void handleAuthenticationFailureAny(const std::shared_ptr<APIEnvironment>& environment,
                                             AnyCompletion completion);
  static std::optional<HttpHeaders> headersOf(const APIEnvironment& environment);

 private:
  std::shared_ptr<APIEnvironment> environment_;
};

}  // namespace quendix
