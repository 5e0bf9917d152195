#include <gtest/gtest.h>

#include "api/APITestEnvironment.h"
#include "api/BaseAPIService.h"
#include "foundation/DispatchQueue.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using test::APITestEnvironment;
using Envelope = BaseAPIService::Response<BaseAPIService::EmptyData>;
using Reply = FakeHttpSession::Reply;

constexpr const char* kURL = "https://service.test/api/app/team/t1/recording/v2/r1/complete";
constexpr const char* kOK = R"({"success":true,"data":{}})";

class RequestPipeline : public APITestEnvironment {
 protected:
  struct Outcome {
    int calls = 0;
    bool allOnMain = true;
    std::optional<APIResult<Envelope>> result;
  };

  std::shared_ptr<Outcome> start(std::optional<HttpHeaders> headers = std::nullopt,
                                 std::string url = kURL, int attemptCount = -1) {
    auto outcome = std::make_shared<Outcome>();
    auto completion = [outcome](APIResult<Envelope> result) {
      ++outcome->calls;
      outcome->allOnMain = outcome->allOnMain && DispatchQueue::main().isCurrent();
      outcome->result = std::move(result);
    };
    BaseAPIService service(environment);
    if (attemptCount < 0) {
      service.request<Envelope>(url, HttpMethod::post, json::Json{{"duration", 1200}},
                                ParameterEncoding::json, std::move(headers), completion);
    } else {
      service.performRequestWithRetry<Envelope>(url, HttpMethod::post, std::nullopt,
                                                ParameterEncoding::json, std::move(headers),
                                                attemptCount, completion);
    }
    return outcome;
  }

  // Answers the pending attempt and lets the main queue handle the answer.
  void answer(const Reply& reply) {
    ASSERT_TRUE(session->waitForPending(1));
    ASSERT_TRUE(session->reply(reply));
  }

  // After a failed attempt: nothing is sent before `delay` has passed on
  // the virtual clock, and the next attempt is sent once it has.
  void expectRetryAfter(Clock::Duration delay) {
    const std::size_t sent = session->sentCount();
    ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
    clock.advance(delay - 1ms);
    loop.runPending();
    EXPECT_EQ(session->sentCount(), sent) << "sent before its delay";
    clock.advance(1ms);
    ASSERT_TRUE(session->waitForSent(sent + 1)) << "not sent after its delay";
  }

  void finishAll(const std::shared_ptr<Outcome>& outcome) {
    ASSERT_TRUE(loop.runUntil([&] { return outcome->calls > 0; }));
    loop.runPending();
  }
};

TEST_F(RequestPipeline, RetriedFailuresAreSentAgainAfterOneTwoAndFourSecondsThenCompleteOnce) {
  using K = HttpFailure::Kind;
  struct Case {
    const char* name;
    Reply reply;
    APIError expected;
  };
  const Case cases[] = {
      {"404", Reply::status(404), APIError::serverError("Resource not found")},
      {"503", Reply::status(503),
       APIError::serverError("503 Service Unavailable: Service Unavailable")},
      {"no connection", Reply::failed(K::notConnected), APIError::timeout()},
      {"lost connection", Reply::failed(K::connectionLost), APIError::timeout()},
      {"cancelled", Reply::failed(K::cancelled),
       APIError::networkError(std::make_shared<HttpClientFailure>(
           HttpClientFailure::fromTransport(HttpFailure::make(K::cancelled))))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = session->sentCount();
    auto outcome = start();
    for (auto delay : {1s, 2s, 4s}) {
      answer(c.reply);
      expectRetryAfter(delay);
      EXPECT_EQ(outcome->calls, 0);
    }
    answer(c.reply);
    finishAll(outcome);
    EXPECT_EQ(session->sentCount() - before, 4u);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->allOnMain);
    ASSERT_FALSE(*outcome->result);
    EXPECT_EQ(outcome->result->error(), c.expected) << outcome->result->error().debugDescription();
  }
}

TEST_F(RequestPipeline, OtherFailuresCompleteAfterOneAttempt) {
  const std::pair<Reply, APIError::Kind> cases[] = {
      {Reply::status(400), APIError::Kind::badRequest},
      {Reply::status(403), APIError::Kind::forbidden},
      {Reply::status(422), APIError::Kind::validationError},
      {Reply::status(426), APIError::Kind::updateRequired},
      {Reply::status(429), APIError::Kind::rateLimitError},
      {Reply::status(200), APIError::Kind::decodingError},
      {Reply::status(204), APIError::Kind::decodingError},
      {Reply::status(200, R"({"success":"yes"})"), APIError::Kind::decodingError},
  };
  for (const auto& [reply, kind] : cases) {
    const std::size_t before = session->sentCount();
    auto outcome = start();
    answer(reply);
    finishAll(outcome);
    EXPECT_EQ(session->sentCount() - before, 1u);
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_FALSE(*outcome->result);
    EXPECT_EQ(outcome->result->error().kind(), kind) << outcome->result->error().debugDescription();
  }
}

TEST_F(RequestPipeline, ASuccessOnTheThirdAttemptCompletesOnceWithTheValue) {
  auto outcome = start();
  answer(Reply::status(502));
  expectRetryAfter(1s);
  answer(Reply::failed(HttpFailure::Kind::timedOut));
  expectRetryAfter(2s);
  answer(Reply::status(200, R"({"success":false,"message":"Already complete"})"));
  finishAll(outcome);
  EXPECT_EQ(outcome->calls, 1);
  ASSERT_TRUE(*outcome->result);
  // The envelope's own failure is the calling service's business.
  EXPECT_FALSE(outcome->result->value().success);
  EXPECT_EQ(outcome->result->value().message, "Already complete");
}

TEST_F(RequestPipeline, TheLogOfAFailingCallShowsEveryAttemptAndRetry) {
  auto outcome = start();
  for (auto delay : {1s, 2s, 4s}) {
    answer(Reply::status(500));
    expectRetryAfter(delay);
  }
  answer(Reply::status(500));
  finishAll(outcome);
  for (int attempt = 1; attempt <= 4; ++attempt) {
    EXPECT_EQ(logLines(std::string("Starting request: POST ") + kURL + " (attempt " +
                       std::to_string(attempt) + ")")
                  .size(),
              1u);
  }
  EXPECT_EQ(logLines("retrying in 1.0s (attempt 1/3)").size(), 1u);
  EXPECT_EQ(logLines("retrying in 2.0s (attempt 2/3)").size(), 1u);
  EXPECT_EQ(logLines("retrying in 4.0s (attempt 3/3)").size(), 1u);
  EXPECT_EQ(
      logLines("Error details - isRetryable: true, attemptCount: 3, maxRetryAttempts: 3").size(),
      1u);
  EXPECT_EQ(logLines("API Response: POST").size(), 4u);
}

TEST_F(RequestPipeline, DefaultHeadersAreReadAgainForEveryAttempt) {
  auto outcome = start();
  answer(Reply::status(503));
  account->token.set(std::string("rotated-token"));
  expectRetryAfter(1s);
  answer(Reply::status(200, kOK));
  finishAll(outcome);
  const auto sent = session->sentRequests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer old-token");
  EXPECT_EQ(sent[1].headers.value("Authorization"), "Bearer rotated-token");
  // The session's adapter adds the language; the JSON body its type.
  EXPECT_EQ(sent[0].headers.value("Accept-Language"), "en");
  EXPECT_EQ(sent[0].headers.value("Content-Type"), "application/json");
  EXPECT_EQ(std::get<std::string>(sent[0].body), R"({"duration":1200})");
  EXPECT_EQ(logLines("Request headers: 1 headers").size(), 2u);
}

TEST_F(RequestPipeline, CallersHeadersReplaceTheDefaultsAndNoTokenMeansNoAuthorization) {
  auto own = start(HttpHeaders{{"Authorization", "Bearer refresh-token"}, {"X-Trace", "1"}});
  answer(Reply::status(200, kOK));
  finishAll(own);
  EXPECT_EQ(session->sentRequests().back().headers.value("Authorization"), "Bearer refresh-token");

  account->token.set(std::nullopt);
  auto anonymous = start();
  answer(Reply::status(200, kOK));
  finishAll(anonymous);
  EXPECT_FALSE(session->sentRequests().back().headers.contains("Authorization"));
  EXPECT_EQ(logLines("Request headers: 0 headers").size(), 1u);
}

TEST_F(RequestPipeline, AnAttemptStartedAsTheLastOneIsNotRetried) {
  auto outcome = start(std::nullopt, kURL, 3);
  answer(Reply::status(503));
  finishAll(outcome);
  EXPECT_EQ(session->sentCount(), 1u);
  EXPECT_EQ(outcome->calls, 1);
}

TEST_F(RequestPipeline, LogLinesNeverShowTheQueryOfAnAddress) {
  auto outcome = start(std::nullopt, "https://service.test/api/x?X-Amz-Signature=s3cr3t&token=t0k");
  answer(Reply::status(400));
  finishAll(outcome);
  EXPECT_EQ(log().find("s3cr3t"), std::string::npos);
  EXPECT_EQ(log().find("t0k"), std::string::npos);
  EXPECT_EQ(logLines("Starting request: POST https://service.test/api/x (attempt 1)").size(), 1u);
}

}  // namespace
}  // namespace quendix
