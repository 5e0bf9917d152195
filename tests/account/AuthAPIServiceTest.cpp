#include <gtest/gtest.h>

#include "account/ApiFixture.h"

namespace quendix::test {
namespace {

using Result = AuthServiceEndpoints::Result;
using Op = InMemoryCredentialStore::Operation;

const char* kValidOk = R"({"success":true})";

class AuthAPIServiceTest : public ApiFixture {
 protected:
  AuthAPIServiceTest() {
    // The sign-in's token check is answered yes unless a test says more.
    respond([](const HttpRequest& r) -> std::optional<Reply> {
      if (r.url.find("/token/validate") != std::string::npos) return json(200, kValidOk);
      return std::nullopt;
    });
  }
  void signIn(std::optional<std::string> refresh = std::string("refresh-1")) {
    ASSERT_TRUE(auth_.signIn("access-1", "user-1", refresh, std::nullopt));
    loop_.runPending();
  }
  // Starts a refresh and returns a slot that fills with its result.
  std::shared_ptr<std::optional<Result>> refresh() {
    auto slot = std::make_shared<std::optional<Result>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    api_->refreshToken([slot, done](Result result) {
      *slot = std::move(result);
      *done = true;
    });
    done_ = done;
    return slot;
  }
  bool waitForRefresh() {
    return loop_.runUntil([&] { return done_->load(); });
  }
  // Answers refresh requests with this from now on.
  void answerRefresh(int status, std::string body) {
    respond([status, body](const HttpRequest& r) -> std::optional<Reply> {
      if (r.url.find("/token/validate") != std::string::npos) return json(200, kValidOk);
      if (r.url.find("/auth/token/refresh") != std::string::npos) return json(status, body);
      if (r.url.find("/auth/token/revoke") != std::string::npos) return json(200, kValidOk);
      return std::nullopt;
    });
  }

  std::shared_ptr<std::atomic<bool>> done_;
};

TEST_F(AuthAPIServiceTest, RefreshWhileSignedOutSendsNothing) {
  auto result = refresh();
  ASSERT_TRUE(waitForRefresh());
  ASSERT_FALSE(**result);
  EXPECT_EQ((*result)->error(), APIError::authenticationError("User is no longer authenticated"));
  EXPECT_TRUE(sentTo("/auth/token/refresh").empty());
}

TEST_F(AuthAPIServiceTest, RefreshSendsDeviceAndCurrentTokenWithTheRefreshTokenAsBearer) {
  signIn();
  answerRefresh(200, R"({"success":true,"data":{"token":"access-2","user_id":"user-1",
                         "refresh_token":"refresh-2"}})");
  auto result = refresh();
  ASSERT_TRUE(waitForRefresh());
  ASSERT_TRUE(**result);
  const auto requests = sentTo("/auth/token/refresh");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, "https://api.quendix.test/api/auth/token/refresh");
  EXPECT_EQ(requests[0].headers.value("Authorization"), "Bearer refresh-1");
  EXPECT_EQ(
      bodyOf(requests[0]),
      json::Json::parse(R"({"device":"Ada Lovelace's MacBook Pro","current_token":"access-1"})"));
  EXPECT_EQ(stored(KeychainService::kAccessTokenKey), "access-2");
  EXPECT_EQ(stored(KeychainService::kRefreshTokenKey), "refresh-2");
  for (const char* secret : {"access-1", "access-2", "refresh-1", "refresh-2"}) {
    EXPECT_EQ(logs_.count(secret), 0u) << secret;
  }
}

TEST_F(AuthAPIServiceTest, RefreshWithoutAReadableAccessTokenSendsOnlyTheDevice) {
  signIn();
  int copies = 0;
  store_->setBeforeOperation([&](Op op, const CredentialItemKey& key) {
    // The sign-in check reads the token first; the body's read fails.
    if (op == Op::copy && key.account == KeychainService::kAccessTokenKey && ++copies == 2) {
      store_->script(Op::copy, KeychainService::kAccessTokenKey, CredentialStatus::storeFailure);
    }
  });
  answerRefresh(200, R"({"success":true,"data":{"token":"a2","user_id":"user-1"}})");
  refresh();
  ASSERT_TRUE(waitForRefresh());
  ASSERT_EQ(sentTo("/auth/token/refresh").size(), 1u);
  EXPECT_EQ(bodyOf(sentTo("/auth/token/refresh")[0]),
            json::Json::parse(R"({"device":"Ada Lovelace's MacBook Pro"})"));
}

TEST_F(AuthAPIServiceTest, RefreshAnswers) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::optional<APIError> error;  // none: success
  };
  const std::vector<Case> cases = {
      {"usable, without refresh token", 200,
       R"({"success":true,"data":{"token":"a2","user_id":"user-1"}})", std::nullopt},
      {"empty token and no message", 200, R"({"success":true,"data":{"token":"","user_id":"u"}})",
       APIError::serverError("Token refresh failed - invalid response data")},
      {"success false with a message", 200, R"({"success":false,"message":"Nope"})",
       APIError::serverError("Nope")},
      {"401", 401, "", APIError::authenticationError("Refresh token is invalid or expired")},
      {"403 without a body", 403, "", APIError::authenticationError("Forbidden access")},
      {"404", 404, R"({"message":"Gone"})", APIError::serverError("Gone")},
      {"429", 429, "", APIError::rateLimitError("Rate limit exceeded")},
      {"502", 502, "", APIError::serverError("Internal server error")},
      {"418", 418, "", APIError::serverError("Unknown server error")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signIn();
    answerRefresh(c.status, c.body);
    auto result = refresh();
    ASSERT_TRUE(waitForRefresh());
    if (c.error) {
      ASSERT_FALSE(**result);
      EXPECT_EQ((*result)->error(), *c.error);
    } else {
      ASSERT_TRUE(**result);
      EXPECT_EQ(stored(KeychainService::kAccessTokenKey), "a2");
      EXPECT_EQ(stored(KeychainService::kRefreshTokenKey), "refresh-1");
    }
  }
}

// A sign-out while the refresh is in flight: the answer is dropped, its new
// tokens are revoked at the service, and the refresh fails without ending
// whatever session exists now.
TEST_F(AuthAPIServiceTest, AnswerLandingAfterASignOutIsDroppedAndRevoked) {
  signIn();
  auto result = refresh();
  ASSERT_TRUE(loop_.runUntil([&] { return !sentTo("/auth/token/refresh").empty(); }));
  answerRefresh(200, R"({"success":true,"data":{"token":"fresh-access","user_id":"user-1",
                         "refresh_token":"fresh-refresh"}})");
  auth_.signOut();
  ASSERT_TRUE(defaultSession()->reply(json(200, R"({"success":true,"data":{"token":"fresh-access",
      "user_id":"user-1","refresh_token":"fresh-refresh"}})")));
  ASSERT_TRUE(waitForRefresh());
  ASSERT_FALSE(**result);
  EXPECT_EQ((*result)->error(),
            APIError::custom("The session changed while the token was refreshed"));
  EXPECT_FALSE(auth_.isSignedIn());
  ASSERT_TRUE(loop_.runUntil([&] {
    for (const auto& r : sentTo("/auth/token/revoke")) {
      if (r.headers.value("Authorization") == "Bearer fresh-access") return true;
    }
    return false;
  }));
  bool revokedRefresh = false;
  for (const auto& r : sentTo("/auth/token/revoke")) {
    revokedRefresh |= r.headers.value("Authorization") == "Bearer fresh-access" &&
                      bodyOf(r) == json::Json::parse(R"({"refresh_token":"fresh-refresh"})");
  }
  EXPECT_TRUE(revokedRefresh);
}

// A refusal meant for the old session must not end the one that replaced
// it while the refresh was on its way.
TEST_F(AuthAPIServiceTest, FailureLandingAfterANewSignInNeverEndsTheNewSession) {
  signIn();
  auto result = refresh();
  ASSERT_TRUE(loop_.runUntil([&] { return !sentTo("/auth/token/refresh").empty(); }));
  ASSERT_TRUE(auth_.signIn("access-new", "user-2", std::string("refresh-new"), std::nullopt));
  loop_.runPending();
  ASSERT_TRUE(defaultSession()->reply(json(401, "")));
  ASSERT_TRUE(waitForRefresh());
  ASSERT_FALSE(**result);
  EXPECT_EQ((*result)->error(),
            APIError::custom("The session changed while the token was refreshed"));
  EXPECT_TRUE(auth_.isSignedIn());
  EXPECT_EQ(auth_.userId(), "user-2");
}

TEST_F(AuthAPIServiceTest, RevocationRetriesWithTheRefreshTokenAfterA401) {
  respond([](const HttpRequest&) { return std::optional<Reply>(json(401, "")); });
  std::optional<Result> result;
  api_->signOut(std::string("access"), std::string("refresh"), [&](Result r) { result = r; });
  ASSERT_TRUE(loop_.runUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  const auto requests = sentTo("/auth/token/revoke");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].headers.value("Authorization"), "Bearer access");
  EXPECT_EQ(requests[1].headers.value("Authorization"), "Bearer refresh");
  EXPECT_EQ(bodyOf(requests[1]), json::Json::parse(R"({"refresh_token":"refresh"})"));
}

TEST_F(AuthAPIServiceTest, RevocationAnswers) {
  struct Case {
    const char* name;
    Reply reply;
    std::optional<APIError> error;
  };
  const std::vector<Case> cases = {
      {"403 counts as success", json(403, ""), std::nullopt},
      {"success true", json(200, R"({"success":true})"), std::nullopt},
      {"success false", json(200, R"({"success":false})"),
       APIError::serverError("Sign out failed")},
      {"500 with a message", json(500, R"({"message":"Down"})"), APIError::serverError("Down")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    respond([reply = c.reply](const HttpRequest&) { return std::optional<Reply>(reply); });
    std::optional<Result> result;
    api_->signOut(std::string("access"), std::nullopt, [&](Result r) { result = r; });
    ASSERT_TRUE(loop_.runUntil([&] { return result.has_value(); }));
    if (c.error) {
      ASSERT_FALSE(*result);
      EXPECT_EQ(result->error(), *c.error);
    } else {
      EXPECT_TRUE(*result);
    }
  }
  // Without a refresh token no body is sent.
  for (const auto& r : sentTo("/auth/token/revoke")) EXPECT_FALSE(hasBody(r));
  EXPECT_GE(logs_.count("No refresh token found during sign out - proceeding without it"), 1u);
}

TEST_F(AuthAPIServiceTest, ValidationWithoutAUserSendsNothing) {
  std::optional<Result> result;
  api_->validateToken([&](Result r) { result = r; });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error(), APIError::authenticationError("No user ID available for validation"));
  EXPECT_TRUE(sent().empty());
}

TEST_F(AuthAPIServiceTest, ValidationKeepsTheUserIdOnePathSegment) {
  ASSERT_TRUE(auth_.signIn("access", "../a b/c", std::nullopt, std::nullopt));
  ASSERT_TRUE(loop_.runUntil([&] { return !sentTo("/token/validate").empty(); }));
  EXPECT_EQ(sentTo("/token/validate")[0].url,
            "https://api.quendix.test/api/auth/user/..%2Fa%20b%2Fc/token/validate");
}

TEST_F(AuthAPIServiceTest, AccountSideOfTheApiCoreMapsKeychainFailures) {
  AuthAccountServices services(auth_, keychain_, [this]() -> AuthAPIService& { return *api_; });
  try {
    services.loadAccessToken();
    FAIL();
  } catch (const AccountServices::KeychainError& e) {
    EXPECT_EQ(e.kind(), AccountServices::KeychainError::Kind::itemNotFound);
  }
  signIn();
  EXPECT_EQ(services.loadAccessToken(), "access-1");
  EXPECT_TRUE(services.isSignedIn());
  services.clearAuthenticationData();
  EXPECT_FALSE(auth_.isSignedIn());
}

}  // namespace
}  // namespace quendix::test
