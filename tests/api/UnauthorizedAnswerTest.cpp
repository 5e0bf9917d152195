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
using RefreshResult = AccountServices::RefreshResult;

constexpr const char* kOK = R"({"success":true,"data":{}})";
constexpr const char* kRefreshed = "X-Quendix-Token-Refreshed";

class UnauthorizedAnswers : public APITestEnvironment {
 protected:
  struct Outcome {
    int calls = 0;
    bool allOnMain = true;
    std::optional<APIResult<Envelope>> result;
  };

  std::shared_ptr<Outcome> start(const std::string& path) {
    auto outcome = std::make_shared<Outcome>();
    BaseAPIService(environment)
        .request<Envelope>(
            "https://service.test/api" + path, HttpMethod::get, std::nullopt,
            ParameterEncoding::json, std::nullopt, [outcome](APIResult<Envelope> result) {
              ++outcome->calls;
              outcome->allOnMain = outcome->allOnMain && DispatchQueue::main().isCurrent();
              outcome->result = std::move(result);
            });
    return outcome;
  }

  // Answers the `count` oldest pending requests with 401 and lets the main
  // queue handle the answers.
  void refuse(std::size_t count) {
    ASSERT_TRUE(session->waitForPending(count));
    for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(session->reply(Reply::status(401)));
    loop.runPending();
  }

  static void expectAllFailedWith(const std::vector<std::shared_ptr<Outcome>>& outcomes,
                                  const APIError& error) {
    for (const auto& o : outcomes) {
      EXPECT_EQ(o->calls, 1);
      EXPECT_TRUE(o->allOnMain);
      ASSERT_FALSE(*o->result);
      EXPECT_EQ(o->result->error(), error) << o->result->error().debugDescription();
    }
  }

  // A refresh refused before anything was sent completes on the account's
  // own queue, as the account service's does.
  void refuseRefreshOnAuthQueue() {
    authQueue_.async([account = account] {
      account->finishRefresh(RefreshResult::failure(
          APIError::authenticationError("Refresh token is invalid or expired")));
    });
  }

 private:
  DispatchQueue authQueue_{"com.quendix.auth"};
};

TEST_F(UnauthorizedAnswers, ConcurrentRefusalsShareOneRefreshAndEachIsReplayedOnceWithTheMarker) {
  auto a = start("/one"), b = start("/two"), c = start("/three");
  refuse(3);
  EXPECT_EQ(account->refreshCalls, 1);
  EXPECT_EQ(session->pendingCount(), 0u);

  account->finishRefresh(RefreshResult::success({}), "new-token");
  ASSERT_TRUE(session->waitForPending(3));
  const auto sent = session->sentRequests();
  ASSERT_EQ(sent.size(), 6u);
  const char* order[] = {"/one", "/two", "/three"};
  for (std::size_t i = 0; i < 3; ++i) {
    const HttpRequest& replay = sent[3 + i];
    EXPECT_EQ(replay.url, std::string("https://service.test/api") + order[i]);
    EXPECT_EQ(replay.headers.value(kRefreshed), "true");
    EXPECT_EQ(replay.headers.value("Authorization"), "Bearer new-token");
    EXPECT_EQ(replay.headers.value("Accept-Language"), "en");
  }
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(session->reply(Reply::status(200, kOK)));
  ASSERT_TRUE(loop.runUntil([&] { return a->calls && b->calls && c->calls; }));
  loop.runPending();
  for (const auto& o : {a, b, c}) {
    EXPECT_EQ(o->calls, 1);
    EXPECT_TRUE(o->allOnMain);
    EXPECT_TRUE(*o->result);
  }
  EXPECT_EQ(account->refreshCalls, 1);
  EXPECT_EQ(account->clearCalls, 0);
}

TEST_F(UnauthorizedAnswers, ARefusedRefreshSignsOutOnceAndDuplicatesWithinTheWindowOnlyFail) {
  std::vector<std::shared_ptr<Outcome>> first;
  for (int i = 0; i < 5; ++i) first.push_back(start("/call" + std::to_string(i)));
  refuse(5);
  ASSERT_EQ(account->refreshCalls, 1);
  refuseRefreshOnAuthQueue();
  ASSERT_TRUE(loop.runUntil([&] {
    return std::all_of(first.begin(), first.end(), [](auto& o) { return o->calls > 0; });
  }));
  loop.runPending();

  const APIError signedOut = APIError::authenticationError("Authentication failure");
  expectAllFailedWith(first, signedOut);
  EXPECT_EQ(account->clearCalls, 1);
  EXPECT_EQ(shell->sessionEndedCalls, 1);
  EXPECT_FALSE(shell->offMainCall);
  EXPECT_EQ(logLines("Handling authentication failure - logging out user").size(), 1u);
  EXPECT_EQ(logLines("Authentication failure already handled, skipping duplicate logout").size(),
            4u);
  EXPECT_EQ(logLines("Token refresh was rejected: Refresh token is invalid or expired").size(), 5u);

  // Still inside the 10 s window: another refused session only fails.
  clock.advance(9s);
  loop.runPending();
  auto late = start("/late");
  refuse(1);
  refuseRefreshOnAuthQueue();
  ASSERT_TRUE(loop.runUntil([&] { return late->calls > 0; }));
  expectAllFailedWith({late}, signedOut);
  EXPECT_EQ(account->clearCalls, 1);

  // After the reset the next refusal clears the session again.
  clock.advance(1s);
  loop.runPending();
  EXPECT_EQ(
      logLines("Authentication failure flag reset - ready for new authentication attempts").size(),
      1u);
  auto after = start("/after");
  refuse(1);
  refuseRefreshOnAuthQueue();
  ASSERT_TRUE(loop.runUntil([&] { return after->calls > 0; }));
  loop.runPending();
  expectAllFailedWith({after}, signedOut);
  EXPECT_EQ(account->clearCalls, 2);
  EXPECT_EQ(logLines("Handling authentication failure - logging out user").size(), 2u);
  clock.advance(10s);  // let the second window close inside the test
  loop.runPending();
}

TEST_F(UnauthorizedAnswers, AReplayRefusedAgainFailsWithoutASecondRefreshOrASignOut) {
  auto call = start("/once");
  refuse(1);
  account->finishRefresh(RefreshResult::success({}), "new-token");
  refuse(1);  // the replay
  ASSERT_TRUE(loop.runUntil([&] { return call->calls > 0; }));
  expectAllFailedWith(
      {call}, APIError::authenticationError("The server didn\u2019t accept the refreshed session"));
  EXPECT_EQ(account->refreshCalls, 1);
  EXPECT_EQ(account->clearCalls, 0);
  EXPECT_EQ(session->sentCount(), 2u);
  EXPECT_EQ(logLines("401 not resolved by a refresh \u2014 failing this request only: "
                     "The server didn\u2019t accept the refreshed session")
                .size(),
            1u);
}

TEST_F(UnauthorizedAnswers, ATokenReplacedMeanwhileIsReplayedAtOnceWithoutARefresh) {
  auto call = start("/swap");
  ASSERT_TRUE(session->waitForPending(1));
  account->token.set(std::string("signed-in-again"));
  refuse(1);
  EXPECT_EQ(account->refreshCalls, 0);
  ASSERT_TRUE(session->waitForPending(1));
  EXPECT_EQ(session->sentRequests().back().headers.value("Authorization"),
            "Bearer signed-in-again");
  ASSERT_TRUE(session->reply(Reply::status(200, kOK)));
  ASSERT_TRUE(loop.runUntil([&] { return call->calls > 0; }));
  EXPECT_TRUE(*call->result);
}

TEST_F(UnauthorizedAnswers, AReplayDecidedAfterTheUserSignedOutFailsWithoutSending) {
  auto call = start("/gone");
  refuse(1);
  account->locallySignedOut = true;
  account->finishRefresh(RefreshResult::success({}), "new-token");
  ASSERT_TRUE(loop.runUntil([&] { return call->calls > 0; }));
  expectAllFailedWith({call}, APIError::authenticationError("Signed out"));
  EXPECT_EQ(session->sentCount(), 1u);
}

TEST_F(UnauthorizedAnswers, ARefreshFailingForAnotherReasonFailsTheCallThroughTheRetryStep) {
  auto call = start("/flaky");
  refuse(1);
  // A server error is retryable: the pipeline starts a fresh attempt.
  account->finishRefresh(RefreshResult::failure(APIError::serverError("Token refresh failed")));
  loop.runPending();
  EXPECT_EQ(call->calls, 0);
  EXPECT_EQ(account->clearCalls, 0);
  ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
  clock.advance(1s);
  ASSERT_TRUE(session->waitForPending(1));
  EXPECT_FALSE(session->sentRequests().back().headers.contains(kRefreshed));
  ASSERT_TRUE(session->reply(Reply::status(200, kOK)));
  ASSERT_TRUE(loop.runUntil([&] { return call->calls > 0; }));
  EXPECT_TRUE(*call->result);
}

TEST_F(UnauthorizedAnswers, OnlyAMarkerOfExactlyTrueCountsAsAReplay) {
  BaseAPIService service(environment);
  for (const char* marker : {"TRUE", "True", "1", "true "}) {
    DataResponse refused;
    refused.request = HttpRequest{HttpMethod::get,
                                  "https://service.test/api/x",
                                  {{kRefreshed, marker}, {"Authorization", "Bearer old-token"}},
                                  {}};
    refused.response = HttpResponse{401, {}, {}};
    const int before = account->refreshCalls;
    service.handleTokenExpiration<Envelope>(refused, [](APIResult<Envelope>) {});
    EXPECT_EQ(account->refreshCalls, before + 1) << marker;
    account->finishRefresh(RefreshResult::failure(APIError::custom("The session changed")));
    loop.runPending();
  }
}

TEST_F(UnauthorizedAnswers, AReplayWithoutTheOriginalRequestFailsAsANetworkError) {
  BaseAPIService service(environment);
  std::optional<APIError> got;
  service.replayWithRefreshedToken<Envelope>(DataResponse{},
                                             [&](APIResult<Envelope> r) { got = r.error(); });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->kind(), APIError::Kind::networkError);
  EXPECT_EQ(std::string(got->what()), "Could not retrieve original request");
  EXPECT_EQ(session->sentCount(), 0u);
}

}  // namespace
}  // namespace quendix
