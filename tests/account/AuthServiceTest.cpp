#include <gtest/gtest.h>

#include "account/AccountTestSupport.h"
#include "account/AuthService.h"

namespace quendix::test {
namespace {

using Op = InMemoryCredentialStore::Operation;

class AuthServiceTest : public AuthFixture {
 protected:
  AuthService auth_{dependencies()};
};

TEST_F(AuthServiceTest, LocallySignedOutFlagHidesCredentialsThatSurvivedAClear) {
  ASSERT_TRUE(auth_.signIn("token-1", "user-1", std::nullopt, std::nullopt));
  EXPECT_TRUE(auth_.isSignedIn());
  EXPECT_EQ(auth_.userId(), "user-1");

  defaults_->set(AuthService::kLocallySignedOutKey, true);
  EXPECT_TRUE(stored(KeychainService::kAccessTokenKey));
  EXPECT_FALSE(auth_.isSignedIn());
  EXPECT_EQ(auth_.userId(), std::nullopt);
}

TEST_F(AuthServiceTest, EmptyTokenIsStoredAnnouncedAndNeverValidated) {
  EXPECT_TRUE(auth_.signIn("", "user-1", std::nullopt, std::nullopt));
  EXPECT_EQ(stored(KeychainService::kAccessTokenKey), "");
  EXPECT_FALSE(auth_.isSignedIn());
  EXPECT_EQ(authChanges_, 1);
  EXPECT_EQ(endpoints_.validations(), 0);
  EXPECT_EQ(logs_.count("Token validation failed after sign in"), 1u);
}

TEST_F(AuthServiceTest, SignInWithoutRefreshTokenAndEmailLeavesNothingOfTheEarlierSession) {
  ASSERT_TRUE(auth_.signIn("a", "user-1", std::string("refresh-1"), std::string("a@x.test")));
  ASSERT_TRUE(auth_.signIn("b", "user-2", std::nullopt, std::nullopt));
  EXPECT_FALSE(stored(KeychainService::kRefreshTokenKey));
  EXPECT_FALSE(stored(KeychainService::kUserEmailKey));
  EXPECT_EQ(auth_.userEmail(), std::nullopt);
  EXPECT_EQ(workspaceResets_, 2);
}

// The generation settles the races between a refresh and a sign-in or a
// sign-out: an answer for an earlier session never lands.
TEST_F(AuthServiceTest, RefreshStartedBeforeASignInIsDropped) {
  ASSERT_TRUE(auth_.signIn("old", "user-1", std::string("r-old"), std::nullopt));
  const std::int64_t refreshStartedIn = auth_.sessionGeneration();

  ASSERT_TRUE(auth_.signIn("new", "user-1", std::string("r-new"), std::nullopt));
  EXPECT_EQ(auth_.sessionGeneration(), refreshStartedIn + 1);
  const int changes = authChanges_;

  EXPECT_FALSE(auth_.applyRefreshedTokens("refreshed", "user-1", std::string("r-refreshed"),
                                          refreshStartedIn));
  EXPECT_EQ(stored(KeychainService::kAccessTokenKey), "new");
  EXPECT_EQ(stored(KeychainService::kRefreshTokenKey), "r-new");
  EXPECT_EQ(authChanges_, changes);
  EXPECT_EQ(logs_.count("Token refresh landed after sign-out or an account switch"), 1u);
}

TEST_F(AuthServiceTest, TwoSignInsAdvanceTheGenerationByTwo) {
  const auto before = auth_.sessionGeneration();
  auth_.signIn("a", "u", std::nullopt, std::nullopt);
  auth_.signIn("b", "u", std::nullopt, std::nullopt);
  EXPECT_EQ(auth_.sessionGeneration(), before + 2);
}

TEST_F(AuthServiceTest, RefreshChecksGenerationFlagAndUser) {
  struct Case {
    const char* name;
    std::function<std::int64_t(AuthService&, UserDefaults&)> arrange;  // gives the generation
    const char* refreshedUser;
    std::optional<std::string> refreshToken = std::nullopt;
    bool applied = false;
    const char* accessAfter;
    const char* refreshAfter;
  };
  const std::vector<Case> cases = {
      {.name = "matching generation and user",
       .arrange = [](auto& a, auto&) { return a.sessionGeneration(); },
       .refreshedUser = "user-1",
       .refreshToken = std::string("r2"),
       .applied = true,
       .accessAfter = "t2",
       .refreshAfter = "r2"},
      {.name = "no refresh token keeps the stored one",
       .arrange = [](auto& a, auto&) { return a.sessionGeneration(); },
       .refreshedUser = "user-1",
       .applied = true,
       .accessAfter = "t2",
       .refreshAfter = "r1"},
      {.name = "another user with the same generation",
       .arrange = [](auto& a, auto&) { return a.sessionGeneration(); },
       .refreshedUser = "user-2",
       .refreshToken = std::string("r2"),
       .accessAfter = "t1",
       .refreshAfter = "r1"},
      {.name = "signed out locally with the same generation",
       .arrange =
           [](auto& a, UserDefaults& d) {
             d.set(AuthService::kLocallySignedOutKey, true);
             return a.sessionGeneration();
           },
       .refreshedUser = "user-1",
       .refreshToken = std::string("r2"),
       .accessAfter = "t1",
       .refreshAfter = "r1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults_->removeObject(AuthService::kLocallySignedOutKey);
    ASSERT_TRUE(auth_.signIn("t1", "user-1", std::string("r1"), std::nullopt));
    const std::int64_t generation = c.arrange(auth_, *defaults_);
    EXPECT_EQ(auth_.applyRefreshedTokens("t2", c.refreshedUser, c.refreshToken, generation),
              c.applied);
    EXPECT_EQ(stored(KeychainService::kAccessTokenKey), c.accessAfter);
    EXPECT_EQ(stored(KeychainService::kRefreshTokenKey), c.refreshAfter);
  }
}

// A sign-in whose save fails leaves no half session behind, not even when
// the clean-up itself cannot delete what was written, and says the state
// changed (the previous session is gone).
TEST_F(AuthServiceTest, FailedSaveLeavesNoHalfSessionAndAnnouncesTheChange) {
  ASSERT_TRUE(auth_.signIn("previous", "user-0", std::nullopt, std::nullopt));
  const int changes = authChanges_;
  store_->script(Op::add, KeychainService::kUserIdKey, CredentialStatus::storeUnavailable);
  // The access token written by the failed sign-in cannot be deleted again.
  int removals = 0;
  store_->setBeforeOperation([&](Op op, const CredentialItemKey& key) {
    if (op == Op::remove && key.account == KeychainService::kAccessTokenKey && ++removals == 2) {
      store_->script(Op::remove, KeychainService::kAccessTokenKey, CredentialStatus::storeFailure);
    }
  });

  EXPECT_FALSE(auth_.signIn("fresh", "user-1", std::string("r"), std::nullopt));

  EXPECT_EQ(stored(KeychainService::kAccessTokenKey), "fresh");  // the stuck item
  EXPECT_FALSE(auth_.isSignedIn());
  EXPECT_EQ(auth_.userId(), std::nullopt);
  EXPECT_EQ(authChanges_, changes + 1);
  EXPECT_EQ(endpoints_.validations(), 1);  // only the first sign-in's
  EXPECT_EQ(logs_.count("Failed to store authentication tokens: unexpectedStatus(-25291)"), 1u);
}

TEST_F(AuthServiceTest, FailedSaveOfRefreshedTokensEndsTheSession) {
  ASSERT_TRUE(auth_.signIn("t1", "user-1", std::string("r1"), std::nullopt));
  store_->script(Op::update, KeychainService::kAccessTokenKey, CredentialStatus::storeFailure);
  const auto generation = auth_.sessionGeneration();

  EXPECT_TRUE(auth_.applyRefreshedTokens("t2", "user-1", std::nullopt, generation));
  EXPECT_FALSE(auth_.isSignedIn());
  EXPECT_EQ(auth_.sessionGeneration(), generation + 1);
  EXPECT_EQ(store_->itemCount(), 0u);
  EXPECT_EQ(sessionEnded_, 0);  // told on the main queue
  loop_.runPending();
  EXPECT_EQ(sessionEnded_, 1);
}

TEST_F(AuthServiceTest, SignOutWithNothingStoredStillEndsTheSession) {
  const auto before = auth_.sessionGeneration();
  auth_.signOut();
  EXPECT_EQ(auth_.sessionGeneration(), before + 1);
  EXPECT_TRUE(defaults_->boolForKey(AuthService::kLocallySignedOutKey));
  EXPECT_EQ(authChanges_, 1);
  EXPECT_TRUE(endpoints_.signOuts().empty());
  EXPECT_EQ(logs_.count("No token available for remote sign out; local auth data cleared"), 1u);
}

TEST_F(AuthServiceTest, SignOutRevokesTheTokensItReadBeforeClearing) {
  ASSERT_TRUE(auth_.signIn("t1", "user-1", std::string("r1"), std::nullopt));
  auth_.signOut();
  EXPECT_FALSE(auth_.isSignedIn());
  ASSERT_EQ(endpoints_.signOuts().size(), 1u);
  EXPECT_EQ(endpoints_.signOuts()[0].accessToken, "t1");
  EXPECT_EQ(endpoints_.signOuts()[0].refreshToken, "r1");
}

// After a browser sign-in the token is checked. A service that says the
// token is not valid undoes the sign-in and the shell tells the user; a
// check that fails for another reason keeps the session.
TEST_F(AuthServiceTest, ValidationAfterSignInUndoesOnlyARefusedSession) {
  struct Case {
    const char* name;
    APIError answer;
    bool signedInAfter;
  };
  const std::vector<Case> cases = {
      {"refused", APIError::authenticationError("Token validation failed"), false},
      {"forbidden", APIError::forbidden("No", std::nullopt), false},
      {"network failure", APIError::timeout(), true},
      {"server trouble", APIError::serverError("503 Service Unavailable: x"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sessionEnded_ = 0;
    ASSERT_TRUE(auth_.signIn("t", "user-1", std::nullopt, std::nullopt));
    endpoints_.answerPendingValidation(AuthServiceEndpoints::Result::failure(c.answer));
    loop_.runPending();
    EXPECT_EQ(auth_.isSignedIn(), c.signedInAfter);
    EXPECT_EQ(sessionEnded_, c.signedInAfter ? 0 : 1);
  }
}

TEST_F(AuthServiceTest, RefusedValidationOfAnEarlierSessionLeavesTheNewOneAlone) {
  ASSERT_TRUE(auth_.signIn("t1", "user-1", std::nullopt, std::nullopt));
  ASSERT_TRUE(auth_.signIn("t2", "user-2", std::nullopt, std::nullopt));
  endpoints_.answerPendingValidation(
      AuthServiceEndpoints::Result::failure(APIError::authenticationError("old")));
  loop_.runPending();
  EXPECT_TRUE(auth_.isSignedIn());
  EXPECT_EQ(auth_.userId(), "user-2");
}

TEST_F(AuthServiceTest, ClearFromInsideAnAppliedRefreshDoesNotDeadlock) {
  ASSERT_TRUE(auth_.signIn("t1", "user-1", std::nullopt, std::nullopt));
  store_->script(Op::update, KeychainService::kUserIdKey, CredentialStatus::storeFailure);
  // The failure path clears the session while still holding the lock.
  EXPECT_TRUE(auth_.applyRefreshedTokens("t2", "user-1", std::nullopt, auth_.sessionGeneration()));
  EXPECT_FALSE(auth_.isSignedIn());
}

}  // namespace
}  // namespace quendix::test
