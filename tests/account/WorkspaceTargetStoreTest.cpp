#include <gtest/gtest.h>

#include "account/AccountTestSupport.h"
#include "account/FakeServiceEndpoints.h"
#include "account/WorkspaceTargetStore.h"
#include "api/APIError.h"
#include "foundation/Task.h"

namespace quendix::test {
namespace {

using Store = WorkspaceTargetStore;
using Target = Store::Target;
using Workspace = Store::Workspace;
using W = WorkspaceEndpoints;

W::RecordingTargetData targetAnswer(const std::string& team,
                                    std::optional<std::string> project = {}) {
  W::RecordingTargetData data;
  data.team = {team, team + " name"};
  if (project) data.project = W::ProjectRef{*project, *project + " name"};
  return data;
}

W::TeamsData teamsAnswer(const std::string& team, std::optional<std::string> email = {}) {
  W::TeamsData data;
  data.teams = std::vector<W::TeamListItem>{{team, team + " name", true, true}};
  if (email) data.user = W::UserRef{std::nullopt, email, std::nullopt};
  return data;
}

template <typename T>
std::function<T()> fails() {
  return []() -> T { throw APIError::serverError("Resource not found"); };
}

class WorkspaceTargetStoreTest : public AuthFixture {
 protected:
  WorkspaceTargetStoreTest() {
    changed_ = notifications_.observe(Store::kChangedNotification,
                                      [this](const Notification&) { ++posts_; });
    store_ =
        Store::make({.auth = &auth_,
                     .workspaceEndpoints = [this]() -> WorkspaceEndpoints* { return &workspace_; },
                     .userEndpoints = [this]() -> UserEndpoints* { return &user_; },
                     .defaults = defaults_.get(),
                     .notifications = &notifications_});
    endpoints_.answerValidations(AuthServiceEndpoints::Result::success(true));
  }
  // Refresh and switch tasks hold the store while they run and call the
  // fakes of this fixture: wait until none is left.
  ~WorkspaceTargetStoreTest() override {
    EXPECT_TRUE(loop_.runUntil([&] { return store_.use_count() == 1; }));
  }

  void signIn(const char* email = nullptr) {
    ASSERT_TRUE(auth_.signIn("t", "user-1", std::nullopt,
                             email ? std::optional<std::string>(email) : std::nullopt));
  }
  // A refresh on a task of the test's own, so the test knows when it ended.
  Task<> startRefresh() {
    return Task<>::detached([store = store_](std::stop_token) { store->performRefresh(); });
  }

  AuthService auth_{dependencies()};
  FakeWorkspaceEndpoints workspace_;
  FakeUserEndpoints user_;
  std::shared_ptr<Store> store_;
  int posts_ = 0;
  Subscription changed_;
};

TEST_F(WorkspaceTargetStoreTest, RefreshWhileSignedOutDoesNothing) {
  startRefresh().value();
  loop_.runPending();
  EXPECT_TRUE(workspace_.targetCall.calls().empty());
  EXPECT_TRUE(workspace_.teamsCall.calls().empty());
  EXPECT_EQ(posts_, 0);
}

// Two refreshes overlap: the one that took its number later wins, and the
// earlier one, answered last, changes nothing and posts nothing.
TEST_F(WorkspaceTargetStoreTest, OverlappingRefreshesLetTheLaterWin) {
  signIn();
  loop_.runPending();
  posts_ = 0;
  auto earlier = startRefresh();
  ASSERT_TRUE(workspace_.targetCall.waitForWaiting(1));
  ASSERT_TRUE(workspace_.teamsCall.waitForWaiting(1));
  auto later = startRefresh();
  ASSERT_TRUE(workspace_.targetCall.waitForWaiting(2));
  ASSERT_TRUE(workspace_.teamsCall.waitForWaiting(2));

  workspace_.targetCall.answer(1, [] { return targetAnswer("team-later"); });
  workspace_.teamsCall.answer(1, [] { return teamsAnswer("team-later"); });
  later.value();
  loop_.runPending();
  EXPECT_EQ(posts_, 1);
  ASSERT_TRUE(store_->target.value());
  EXPECT_EQ(store_->target.value()->teamId, "team-later");

  workspace_.targetCall.answer(0, [] { return targetAnswer("team-earlier"); });
  workspace_.teamsCall.answer(0, [] { return teamsAnswer("team-earlier"); });
  earlier.value();
  loop_.runPending();
  EXPECT_EQ(posts_, 1);
  EXPECT_EQ(store_->target.value()->teamId, "team-later");
  EXPECT_EQ(store_->workspaces.value().at(0).id, "team-later");
}

TEST_F(WorkspaceTargetStoreTest, ResetWhileARefreshWaitsDropsItsAnswers) {
  signIn();
  loop_.runPending();
  auto refresh = startRefresh();
  ASSERT_TRUE(workspace_.targetCall.waitForWaiting(1));
  store_->reset();
  const int posts = posts_;
  workspace_.targetCall.answer(0, [] { return targetAnswer("old-account-team"); });
  ASSERT_TRUE(workspace_.teamsCall.waitForWaiting(1));
  workspace_.teamsCall.answer(0, [] { return teamsAnswer("old-account-team", "old@x.test"); });
  refresh.value();
  loop_.runPending();
  EXPECT_EQ(posts_, posts);
  EXPECT_EQ(store_->target.value(), std::nullopt);
  EXPECT_TRUE(store_->workspaces.value().empty());
  EXPECT_EQ(store_->serverEmail.value(), std::nullopt);
}

// A refresh that passed its number check has its apply step on the way to
// the main queue when a reset (a sign-in of another account) comes in:
// the previous account's data must not land after the reset.
TEST_F(WorkspaceTargetStoreTest, RefreshAlreadyOnItsWayToTheMainQueueDoesNotOutliveAReset) {
  signIn();
  loop_.runPending();
  workspace_.targetCall.answerAlways([] { return targetAnswer("old-account-team"); });
  workspace_.teamsCall.answerAlways([] { return teamsAnswer("old-account-team", "old@x.test"); });
  startRefresh().value();  // its apply block now waits on the main queue
  store_->reset();         // on the main thread: clears and posts at once
  const int posts = posts_;
  loop_.runPending();
  EXPECT_EQ(store_->target.value(), std::nullopt);
  EXPECT_TRUE(store_->workspaces.value().empty());
  EXPECT_EQ(store_->serverEmail.value(), std::nullopt);
  EXPECT_EQ(posts_, posts);
}

TEST_F(WorkspaceTargetStoreTest, TargetFallbacksWhenTheRecordingTargetFails) {
  signIn();
  workspace_.targetCall.answerAlways(fails<W::RecordingTargetData>());
  workspace_.teamsCall.answerAlways(fails<W::TeamsData>());
  user_.teamCall.answerAlways([] {
    CurrentUserTeam team;
    team.publicId = "current-team";
    team.name = "Current";
    return team;
  });
  struct Case {
    const char* name;
    std::optional<Store::HandOff> handOff;
    std::optional<Target> expected;
  };
  const std::vector<Case> cases = {
      {"workspace and project", Store::HandOff{"team-A", "proj-A", std::nullopt, {}},
       Target{"team-A", std::nullopt, "proj-A", std::nullopt, std::nullopt}},
      {"project only", Store::HandOff{std::nullopt, "proj-A", std::nullopt, {}},
       Target{"current-team", "Current", std::nullopt, std::nullopt, std::nullopt}},
      {"no hand-off", std::nullopt,
       Target{"current-team", "Current", std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto resolved = Task<std::optional<Target>>::detached([&](std::stop_token) {
                      return store_->resolveTarget(c.handOff);
                    }).value();
    EXPECT_EQ(resolved, c.expected);
  }
  EXPECT_EQ(workspace_.targetCall.calls(),
            (std::vector<std::string>{"team=team-A project=proj-A", "team=- project=proj-A",
                                      "team=- project=-"}));
  EXPECT_EQ(logs_.count("recording-target unavailable (Resource not found); using current_team"),
            3u);
}

TEST_F(WorkspaceTargetStoreTest, FailingTeamsKeepTheListAndAFailingFallbackKeepsTheTarget) {
  signIn();
  workspace_.targetCall.answerAlways([] { return targetAnswer("team-1"); });
  workspace_.teamsCall.answerAlways([] { return teamsAnswer("team-1", "srv@x.test"); });
  startRefresh().value();
  loop_.runPending();
  workspace_.targetCall.answerAlways(fails<W::RecordingTargetData>());
  workspace_.teamsCall.answerAlways(fails<W::TeamsData>());
  user_.teamCall.answerAlways(fails<CurrentUserTeam>());
  const int posts = posts_;
  startRefresh().value();
  loop_.runPending();
  EXPECT_EQ(posts_, posts + 1);  // posted although nothing changed
  EXPECT_EQ(store_->target.value()->teamId, "team-1");
  EXPECT_EQ(store_->workspaces.value().size(), 1u);
  EXPECT_EQ(store_->serverEmail.value(), "srv@x.test");
  EXPECT_EQ(store_->lastError.value(), std::nullopt);
}

TEST_F(WorkspaceTargetStoreTest, HandOffRules) {
  signIn();
  workspace_.targetCall.answerAlways([] { return targetAnswer("t"); });
  workspace_.teamsCall.answerAlways([] { return teamsAnswer("t"); });
  struct Case {
    const char* name;
    std::optional<std::string> team, project, user;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"workspace and project", " team-A\n", "proj-A", "user-1", true},
      {"project only", std::nullopt, "proj-A", std::nullopt, true},
      {"workspace of white space only and no project", " \t\n", std::nullopt, std::nullopt, false},
      {"workspace between Unicode spaces and line breaks", "\u00A0\u2028team-A\u3000\u0085",
       std::nullopt, std::nullopt, true},
      {"workspace of Unicode white space only and no project", "\u2003\u2029\u202F\u00A0",
       std::nullopt, std::nullopt, false},
      {"user id alone", std::nullopt, std::nullopt, "user-1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_->acceptHandOff(std::string("seed"), std::nullopt, std::nullopt);
    defaults_->set(Store::kDefaultProjectIdKey, "stale");
    store_->acceptHandOff(c.team, c.project, c.user);
    EXPECT_EQ(store_->currentHandOff().has_value(), c.kept);
    EXPECT_FALSE(defaults_->object(Store::kDefaultProjectIdKey));
    if (c.kept) {
      EXPECT_EQ(store_->currentHandOff()->teamId,
                c.team ? std::optional<std::string>("team-A") : std::nullopt);
    }
  }
  // Every acceptance asked for a refresh.
  ASSERT_TRUE(loop_.runUntil([&] { return workspace_.targetCall.calls().size() >= 8; }));

  store_->acceptHandOff(std::string("team-A"), std::nullopt, std::nullopt);
  store_->setPendingStartNotice(std::string("Filed in team A"));
  store_->clearHandOff();
  EXPECT_FALSE(store_->currentHandOff());
  EXPECT_FALSE(store_->pendingStartNotice());
}

// Each link from the web page hands off: without a project id to forget it
// writes no settings (a write waits for the disk on the main thread).
TEST_F(WorkspaceTargetStoreTest, AHandOffWritesTheSettingsOnlyToForgetAStoredProject) {
  int writes = 0;
  auto counting = defaults_->changed.connect([&](const std::string&) { ++writes; });
  for (int i = 0; i < 3; ++i)
    store_->acceptHandOff(std::string("team-A"), std::nullopt, std::nullopt);
  EXPECT_EQ(writes, 0);
  defaults_->set(Store::kDefaultProjectIdKey, "stale");
  writes = 0;
  store_->acceptHandOff(std::string("team-A"), std::nullopt, std::nullopt);
  EXPECT_EQ(writes, 1);
  EXPECT_FALSE(defaults_->object(Store::kDefaultProjectIdKey));
}

TEST_F(WorkspaceTargetStoreTest, SwitchSucceedsClearsTheHandOffAndRefreshes) {
  signIn();
  workspace_.targetCall.answerAlways([] { return targetAnswer("team-B"); });
  workspace_.teamsCall.answerAlways([] { return teamsAnswer("team-B"); });
  workspace_.switchCallScript.answerAlways([] { return true; });
  store_->acceptHandOff(std::string("team-A"), std::nullopt, std::nullopt);
  store_->switchWorkspace({"team-B", "B", false, true});
  EXPECT_TRUE(store_->isSwitching.value());
  ASSERT_TRUE(loop_.runUntil([&] { return !store_->isSwitching.value(); }));
  EXPECT_FALSE(store_->currentHandOff());
  EXPECT_EQ(workspace_.switchCallScript.calls(), std::vector<std::string>{"team-B"});
  // The hand-off's own refresh may take its number after the switch's and
  // land last; either way the target ends on the chosen team.
  ASSERT_TRUE(loop_.runUntil([&] {
    const auto target = store_->target.value();
    return target && target->teamId == "team-B";
  }));
}

TEST_F(WorkspaceTargetStoreTest, FailedSwitchKeepsEverythingAndSaysWhy) {
  signIn();
  workspace_.switchCallScript.answerAlways(
      []() -> bool { throw APIError::serverError("Not allowed here"); });
  workspace_.targetCall.answerAlways(fails<W::RecordingTargetData>());
  workspace_.teamsCall.answerAlways(fails<W::TeamsData>());
  user_.teamCall.answerAlways(fails<CurrentUserTeam>());
  store_->acceptHandOff(std::string("team-A"), std::nullopt, std::nullopt);
  loop_.runPending();
  const int posts = posts_;
  store_->switchWorkspace({"team-B", "B", false, true});
  ASSERT_TRUE(loop_.runUntil([&] { return !store_->isSwitching.value(); }));
  EXPECT_EQ(store_->lastError.value(), "Not allowed here");
  EXPECT_GE(posts_, posts + 1);
  EXPECT_TRUE(store_->currentHandOff());
}

TEST_F(WorkspaceTargetStoreTest, SwitchIsRefusedWithoutRecordRightOrWhileSwitching) {
  signIn();
  store_->switchWorkspace({"team-X", "X", false, /*canRecord=*/false});
  EXPECT_FALSE(store_->isSwitching.value());
  store_->isSwitching.set(true);
  store_->switchWorkspace({"team-Y", "Y", false, true});
  loop_.runPending();
  EXPECT_TRUE(workspace_.switchCallScript.calls().empty());
  store_->reset();
  EXPECT_TRUE(store_->isSwitching.value());  // reset leaves it
}

TEST_F(WorkspaceTargetStoreTest, AccountEmailPrefersTheSignInsEmail) {
  store_->serverEmail.set(std::string("srv@x.test"));
  EXPECT_EQ(store_->accountEmail(), "srv@x.test");
  signIn("me@x.test");
  store_->serverEmail.set(std::string("srv@x.test"));
  EXPECT_EQ(store_->accountEmail(), "me@x.test");
}

TEST(WorkspaceList, BuiltFromTheTeamsAnswer) {
  W::TeamsData data;
  data.current_team = W::TeamRef{"b", std::nullopt};
  data.teams = std::vector<W::TeamListItem>{
      {"a", std::string(""), std::nullopt, std::nullopt},
      {"b", std::string("Bee"), std::nullopt, false},
      {"c", std::nullopt, true, true},
  };
  const auto list = Store::workspacesFrom(data);
  EXPECT_EQ(list, (std::vector<Workspace>{
                      {"a", "a", false, true}, {"b", "Bee", true, false}, {"c", "c", true, true}}));
  EXPECT_TRUE(Store::workspacesFrom(W::TeamsData{}).empty());
}

}  // namespace
}  // namespace quendix::test
