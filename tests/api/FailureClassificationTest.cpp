#include <gtest/gtest.h>

#include "api/APITestEnvironment.h"
#include "api/BaseAPIService.h"

namespace quendix {
namespace {

using test::APITestEnvironment;
using Envelope = BaseAPIService::Response<BaseAPIService::EmptyData>;

class FailureClassification : public APITestEnvironment {
 protected:
  // Classifies one status synchronously and returns what the completion got.
  std::optional<APIError> classify(int status, std::optional<std::string> body) {
    BaseAPIService service(environment);
    std::optional<APIError> got;
    int calls = 0;
    service.handleErrorStatus<Envelope>(status, body, DataResponse{},
                                        [&](APIResult<Envelope> result) {
                                          ++calls;
                                          if (!result) got = result.error();
                                        });
    EXPECT_EQ(calls, 1) << status;
    return got;
  }
};

TEST_F(FailureClassification, EachStatusBecomesItsErrorWithTheUserFacingText) {
  struct Case {
    int status;
    std::optional<std::string> body;
    APIError expected;
  };
  const std::string m = R"({"message":"Told by server"})";
  const Case cases[] = {
      {400, std::nullopt, APIError::badRequest("Bad request")},
      {400, m, APIError::badRequest("Told by server")},
      {403, std::nullopt,
       APIError::forbidden("You don't have access to this workspace.", std::nullopt)},
      {403, R"({"message":"Not yours","data":{"reason":"not_member"}})",
       APIError::forbidden("Not yours", "not_member")},
      {404, std::nullopt, APIError::serverError("Resource not found")},
      {418, std::nullopt, APIError::badRequest("HTTP 418: Client error")},
      {418, m, APIError::badRequest("HTTP 418: Told by server")},
      {426, std::nullopt,
       APIError::updateRequired("Please update to the latest version of the app")},
      {429, std::nullopt, APIError::rateLimitError("Rate limit exceeded")},
      {429, m, APIError::rateLimitError("Told by server")},
      {500, std::nullopt,
       APIError::serverError("500 Internal Server Error: Internal server error")},
      {500, m, APIError::serverError("500 Internal Server Error: Told by server")},
      {501, std::nullopt, APIError::serverError("501 Server Error: Server error")},
      {502, m, APIError::serverError("502 Bad Gateway: Told by server")},
      {503, std::nullopt, APIError::serverError("503 Service Unavailable: Service Unavailable")},
      {504, std::nullopt, APIError::serverError("504 Gateway Timeout: Gateway Timeout")},
      {599, std::nullopt, APIError::serverError("599 Server Error: Server error")},
      {302, std::nullopt, APIError::serverError("HTTP 302: Unknown server error")},
      {600, std::nullopt, APIError::serverError("HTTP 600: Unknown server error")},
      {600, "plain words", APIError::serverError("HTTP 600: plain words")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const auto got = classify(c.status, c.body);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.expected) << got->debugDescription();
    EXPECT_EQ(got->httpStatus(), c.status);
    // The text the user sees is the message itself.
    EXPECT_EQ(got->errorDescription(), c.expected.errorDescription());
  }
}

TEST_F(FailureClassification, UnprocessableAnswersListEveryFieldMessageInTheServersOrder) {
  const auto two = classify(
      422,
      R"({"error":"invalid","message":"Check","errors":{"title":["Too long"],"team":["Unknown","Archived"]}})");
  EXPECT_EQ(*two, APIError::validationError({"Too long", "Unknown", "Archived"}));

  const std::optional<std::string> fallbacks[] = {
      std::string(R"({"error":"invalid","message":"Check","errors":{}})"),
      std::string(R"({"error":"invalid","errors":{"title":["Too long"]}})"),  // no message
      std::string("not json"),
      std::nullopt,
  };
  for (const auto& body : fallbacks) {
    EXPECT_EQ(*classify(422, body), APIError::validationError({"Validation failed."}))
        << body.value_or("<none>");
  }
}

TEST_F(FailureClassification, UpgradeRequiredTellsTheUpdaterAfterTheCompletionOnEveryAnswer) {
  bool completed = false;
  bool completedBeforeUpdater = false;
  shell->onUpdate = [&] { completedBeforeUpdater = completed; };
  BaseAPIService service(environment);
  service.handleErrorStatus<Envelope>(426, std::nullopt, DataResponse{},
                                      [&](APIResult<Envelope>) { completed = true; });
  service.handleErrorStatus<Envelope>(426, std::nullopt, DataResponse{},
                                      [](APIResult<Envelope>) {});
  EXPECT_EQ(shell->updateCalls, 0);
  loop.runPending();
  EXPECT_EQ(shell->updateCalls, 2);
  EXPECT_TRUE(completedBeforeUpdater);
  EXPECT_FALSE(shell->offMainCall);
}

TEST_F(FailureClassification, TransportFailuresBecomeTimeoutDecodingOrNetworkErrors) {
  using K = HttpFailure::Kind;
  struct Case {
    const char* name;
    HttpResponseRecord record;
    APIError::Kind expected;
  };
  auto failed = [](K kind) {
    HttpResponseRecord r;
    r.failure = HttpFailure::make(kind);
    return r;
  };
  auto answered = [](int status, std::optional<std::string> body, HttpHeaders headers = {}) {
    HttpResponseRecord r;
    r.response = HttpResponse{status, std::move(headers), {}};
    r.body = std::move(body);
    return r;
  };
  HttpResponseRecord refusedType = answered(200, "{}", {{"Content-Type", "text/html"}});
  refusedType.request.headers.set("Accept", "application/json");
  const Case cases[] = {
      {"not connected", failed(K::notConnected), APIError::Kind::timeout},
      {"refused connection", failed(K::cannotConnect), APIError::Kind::timeout},
      {"time-out", failed(K::timedOut), APIError::Kind::timeout},
      {"lost connection", failed(K::connectionLost), APIError::Kind::timeout},
      {"explicit cancel", failed(K::cancelled), APIError::Kind::networkError},
      {"unusable address", failed(K::badURL), APIError::Kind::networkError},
      {"empty 200", answered(200, std::nullopt), APIError::Kind::decodingError},
      {"empty 204", answered(204, std::nullopt), APIError::Kind::decodingError},
      {"200 not fitting", answered(200, R"({"ok":1})"), APIError::Kind::decodingError},
      {"content type refused", refusedType, APIError::Kind::networkError},
  };
  BaseAPIService service(environment);
  for (const auto& c : cases) {
    const DataResponse response = DataRequest::evaluate(c.record, jsonDecoder<Envelope>());
    std::optional<APIError> got;
    service.handleResponse<Envelope>(response, [&](APIResult<Envelope> result) {
      if (!result) got = result.error();
    });
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->kind(), c.expected) << c.name << ": " << got->debugDescription();
  }
}

TEST_F(FailureClassification, UndecodableBodiesKeepTheirTextWhenItIsUTF8) {
  BaseAPIService service(environment);
  const HttpClientFailure failure = HttpClientFailure::serialization("bad shape");
  std::optional<APIError> text, binary;
  service.failWithTransportError<Envelope>(failure, std::string("<html>oops</html>"),
                                           [&](APIResult<Envelope> r) { text = r.error(); });
  service.failWithTransportError<Envelope>(failure, std::string("\xc3\x28", 2),
                                           [&](APIResult<Envelope> r) { binary = r.error(); });
  EXPECT_EQ(text->data(), "<html>oops</html>");
  EXPECT_EQ(binary->kind(), APIError::Kind::decodingError);
  EXPECT_FALSE(binary->data());
}

TEST_F(FailureClassification, TheStatusDecidesEvenWhenTheBodyDecodes) {
  HttpResponseRecord record;
  record.response = HttpResponse{503, {}, {}};
  record.body = R"({"success":true})";
  std::optional<APIError> got;
  BaseAPIService(environment)
      .handleResponse<Envelope>(DataRequest::evaluate(record, jsonDecoder<Envelope>()),
                                [&](APIResult<Envelope> r) { got = r.error(); });
  EXPECT_EQ(*got, APIError::serverError("503 Service Unavailable: Service Unavailable"));
}

}  // namespace
}  // namespace quendix
