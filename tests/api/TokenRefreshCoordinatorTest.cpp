#include <gtest/gtest.h>

#include <vector>

#include "api/TokenRefreshCoordinator.h"

namespace quendix {
namespace {

using Decision = TokenRefreshCoordinator::Decision;
using RefreshResult = TokenRefreshCoordinator::RefreshResult;

// A coordinator over a transport that the test finishes, and a stored token
// the test sets.
struct Rig {
  std::vector<std::function<void(RefreshResult)>> refreshes;
  std::optional<std::string> stored = std::string("expired");
  int tokenReads = 0;
  std::shared_ptr<TokenRefreshCoordinator> coordinator = TokenRefreshCoordinator::make(
      [this](std::function<void(RefreshResult)> done) { refreshes.push_back(std::move(done)); },
      [this] {
        ++tokenReads;
        return stored;
      });

  std::vector<Decision> decisions;
  void ask(std::optional<std::string> used, bool alreadyRetried = false) {
    coordinator->handleUnauthorized(std::move(used), alreadyRetried,
                                    [this](Decision d) { decisions.push_back(d); });
  }
};

TEST(TokenRefreshCoordinator, WaitingCallsShareOneRefreshAndGetTheSameDecisionInOrder) {
  struct Case {
    RefreshResult result;
    Decision::Kind kind;
  };
  const Case cases[] = {
      {RefreshResult::success({}), Decision::Kind::retry},
      {RefreshResult::failure(APIError::authenticationError("No refresh token available")),
       Decision::Kind::signOut},
      {RefreshResult::failure(APIError::serverError("Token refresh failed")), Decision::Kind::fail},
      {RefreshResult::failure(APIError::timeout()), Decision::Kind::fail},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.ask("expired");
    rig.ask("expired");
    rig.ask(std::nullopt);
    ASSERT_EQ(rig.refreshes.size(), 1u);
    EXPECT_TRUE(rig.decisions.empty());
    auto refresh = rig.refreshes[0];
    refresh(c.result);
    ASSERT_EQ(rig.decisions.size(), 3u);
    for (const auto& d : rig.decisions) {
      EXPECT_EQ(d.kind(), c.kind);
      if (!c.result) {
        EXPECT_EQ(*d.error(), c.result.error());
      }
    }
  }
}

TEST(TokenRefreshCoordinator, ACallAfterTheResultStartsASecondRefresh) {
  Rig rig;
  rig.ask("expired");
  rig.coordinator->handleUnauthorized("expired", false, [&](Decision) {
    // Arrives while the first refresh's decisions are still delivered.
    rig.ask("expired");
  });
  auto first = rig.refreshes[0];  // the vector grows while it runs
  first(RefreshResult::success({}));
  EXPECT_EQ(rig.refreshes.size(), 2u);
}

TEST(TokenRefreshCoordinator, ImmediateDecisionsNeedNoRefresh) {
  {
    Rig rig;  // a replay refused again: fail, even while a refresh runs
    rig.ask("expired");
    const int reads = rig.tokenReads;
    rig.ask("other", true);
    ASSERT_EQ(rig.decisions.size(), 1u);
    EXPECT_EQ(rig.decisions[0].kind(), Decision::Kind::fail);
    EXPECT_EQ(*rig.decisions[0].error(),
              APIError::authenticationError("The server didn\u2019t accept the refreshed session"));
    EXPECT_EQ(rig.tokenReads, reads);
    EXPECT_EQ(rig.refreshes.size(), 1u);
  }
  {
    Rig rig;  // the token was replaced meanwhile: retry, even while a refresh runs
    rig.ask("expired");
    rig.stored = "fresh";
    rig.ask("expired");
    rig.ask("");  // a present but empty used token counts as present
    ASSERT_EQ(rig.decisions.size(), 2u);
    EXPECT_EQ(rig.decisions[0].kind(), Decision::Kind::retry);
    EXPECT_EQ(rig.refreshes.size(), 1u);
  }
}

TEST(TokenRefreshCoordinator, NoUsableStoredTokenWaitsForARefresh) {
  const std::optional<std::string> stored[] = {std::string("expired"), std::string(""),
                                               std::nullopt};
  for (const auto& s : stored) {
    Rig rig;
    rig.stored = s;
    rig.ask("expired");
    EXPECT_TRUE(rig.decisions.empty());
    EXPECT_EQ(rig.refreshes.size(), 1u);
  }
  Rig rig;  // no used token: the store is not even read
  rig.ask(std::nullopt);
  EXPECT_EQ(rig.tokenReads, 0);
  EXPECT_EQ(rig.refreshes.size(), 1u);
}

TEST(TokenRefreshCoordinator, ATransportThatAnswersAtOnceLeavesTheCoordinatorIdle) {
  int transports = 0;
  auto coordinator = TokenRefreshCoordinator::make(
      [&](std::function<void(RefreshResult)> done) {
        ++transports;
        done(RefreshResult::success({}));
      },
      [] { return std::optional<std::string>(); });
  int decided = 0;
  coordinator->handleUnauthorized(std::nullopt, false, [&](Decision d) {
    EXPECT_EQ(d.kind(), Decision::Kind::retry);
    ++decided;
  });
  EXPECT_EQ(decided, 1);  // before handleUnauthorized returned
  coordinator->handleUnauthorized(std::nullopt, false, [&](Decision) { ++decided; });
  EXPECT_EQ(transports, 2);
  EXPECT_EQ(decided, 2);
}

}  // namespace
}  // namespace quendix
