#include <gtest/gtest.h>

#include "account/AccountTestSupport.h"
#include "account/SignInFlow.h"
#include "setup/SetupScreen.h"
#include "setup/SetupSourceValues.h"

namespace quendix::test {
namespace {

using setup::SetupScreen;
using setup::SetupStep;
using P = SetupPermission;
using S = SetupPermissionStatus;

// The screen over a real sign-in flow and authentication service, with the
// other services as published values.
class SetupScreenTest : public AuthFixture, protected SetupSourceValues {
 protected:
  SetupScreenTest() {
    SignInFlow::Shell shell;
    shell.openURL = [this](const std::string& url, UrlOpener::Done done) {
      browser_.push_back(url);
      done(true);
    };
    shell.copyToPasteboard = [this](const std::string& text) { pasteboard_ = text; };
    shell.isSignInWindowVisible = [] { return false; };
    shell.isSetupWindowVisible = [] { return true; };
    shell.didSignIn = [this](SignInFlow::Origin) { isSignedIn_.set(true); };
    flow_ = std::make_unique<SignInFlow>(auth_, shell, "https://app.quendix.test");

    SetupScreen::Sources s = publishedSources();
    s.flow = flow_.get();
    s.startObservingPermissions = [this] { ++observers_; };
    s.stopObservingPermissions = [this] { --observers_; };
    s.requestPermission = [this](P p) { requested_.push_back(p); };
    s.refreshWorkspaces = [this] { ++workspaceRefreshes_; };
    s.beginSignIn = [this] { return auth_.beginSignIn(false, false); };
    s.cancelPendingSignIn = [this] { auth_.setPendingSignIn(std::nullopt); };
    s.setAgreed = [this](bool agreed, const std::optional<std::string>& user) {
      agreements_.emplace_back(agreed, user);
    };
    s.openURL = [this](const std::string& url) { browser_.push_back(url); };
    s.showAccountSettings = [this] { ++accountSettings_; };
    s.override = &override_;
    screen_ = std::make_unique<SetupScreen>(
        std::move(s), SetupStep::permission(P::inputMonitoring), [this] { ++finishes_; },
        [this](P p) { restarts_.push_back(p); });
    changes_ = screen_->changed.connect([this] { ++changeCount_; });
  }

  setup::SetupStateOverride override_;
  AuthService auth_{dependencies()};
  std::unique_ptr<SignInFlow> flow_;
  std::unique_ptr<SetupScreen> screen_;
  Subscription changes_;
  std::vector<std::string> browser_;
  std::optional<std::string> pasteboard_;
  std::vector<P> requested_;
  std::vector<P> restarts_;
  std::vector<std::pair<bool, std::optional<std::string>>> agreements_;
  int observers_ = 0;
  int workspaceRefreshes_ = 0;
  int accountSettings_ = 0;
  int finishes_ = 0;
  int changeCount_ = 0;
};

TEST_F(SetupScreenTest, LoadingEndsWithTheScreenStatusOrAfterTheMoment) {
  EXPECT_TRUE(screen_->state().isLoading);
  screen_->appear();
  EXPECT_EQ(observers_, 1);
  EXPECT_EQ(workspaceRefreshes_, 0);  // nobody signed in

  statuses_.set({{P::screenRecording, S::checking}});
  EXPECT_TRUE(screen_->state().isLoading);
  statuses_.set({{P::screenRecording, S::notAllowed}});
  EXPECT_FALSE(screen_->state().isLoading);

  statuses_.set({});
  clock_.advance(std::chrono::milliseconds(299));
  loop_.runPending();
  EXPECT_TRUE(screen_->state().isLoading);
  const int before = changeCount_;
  clock_.advance(std::chrono::milliseconds(1));
  loop_.runPending();
  EXPECT_FALSE(screen_->state().isLoading);
  EXPECT_EQ(changeCount_, before + 1);

  // Disappearing ends the observation; coming back starts it again but
  // never loads again.
  screen_->disappear();
  screen_->disappear();
  EXPECT_EQ(observers_, 0);
  isSignedIn_.set(true);
  screen_->appear();
  EXPECT_EQ(observers_, 1);
  EXPECT_EQ(workspaceRefreshes_, 1);
  EXPECT_FALSE(screen_->state().isLoading);
}

TEST_F(SetupScreenTest, SnapshotFollowsEveryService) {
  isSignedIn_.set(true);
  email_.set("ada@x.test");
  target_.set(WorkspaceTargetStore::Target{});
  EXPECT_FALSE(screen_->state().workspaceName);
  WorkspaceTargetStore::Target target;
  target.teamName = "Research";
  target_.set(target);
  isOnline_.set(false);
  suggestsRestart_.set(true);
  hasAgreed_.set(true);
  flow_->isTakingLong.set(true);
  const auto state = screen_->state();
  EXPECT_TRUE(state.isSignedIn);
  EXPECT_EQ(state.email, "ada@x.test");
  EXPECT_EQ(state.workspaceName, "Research");
  EXPECT_FALSE(state.isOnline);
  EXPECT_TRUE(state.suggestsScreenRestart);
  EXPECT_TRUE(state.hasAgreed);
  EXPECT_TRUE(state.signInTakingLong);
  EXPECT_EQ(changeCount_, 8);
  EXPECT_EQ(screen_->anchor(), SetupStep::permission(P::inputMonitoring));
}

TEST_F(SetupScreenTest, LateHandBackAfterCancelIsIgnored) {
  const auto& actions = screen_->actions();
  actions.signIn();
  EXPECT_EQ(screen_->state().signInPhase, SignInFlow::Phase::waiting);
  EXPECT_EQ(flow_->origin.value(), SignInFlow::Origin::setup);
  ASSERT_EQ(browser_.size(), 1u);
  actions.openBrowserAgain();
  ASSERT_EQ(browser_.size(), 2u);
  EXPECT_EQ(browser_[1], browser_[0]);
  actions.copySignInLink();
  EXPECT_EQ(pasteboard_, browser_[0]);

  flow_->notice.set(SignInFlow::Notice::rejected);
  actions.cancelSignIn();
  EXPECT_FALSE(auth_.pendingSignIn());
  const auto state = screen_->state();
  EXPECT_EQ(state.signInPhase, SignInFlow::Phase::idle);
  EXPECT_FALSE(state.signInNotice);

  EXPECT_FALSE(flow_->handleCallback(handBack()));
  EXPECT_FALSE(isSignedIn_.value());
  EXPECT_TRUE(logs_.contains("Ignoring sign-in link: no sign-in was started from this app"));
  EXPECT_EQ(screen_->state().signInPhase, SignInFlow::Phase::idle);
}

TEST_F(SetupScreenTest, ActionsReachTheirServices) {
  const auto& actions = screen_->actions();
  actions.permission(P::camera);
  actions.restart(P::inputMonitoring);
  actions.setAgreed(true);
  userId_.set("user-7");
  actions.setAgreed(false);
  actions.switchAccount();
  actions.openLink("https://quendix.test/terms");
  actions.openLink("");
  actions.openRecorder();
  flow_->notice.set(SignInFlow::Notice::expired);
  actions.dismissNotice();
  EXPECT_FALSE(flow_->notice.value());
  // Without a stored page, opening the browser again does nothing.
  actions.openBrowserAgain();

  EXPECT_EQ(requested_, std::vector<P>{P::camera});
  EXPECT_EQ(restarts_, std::vector<P>{P::inputMonitoring});
  const std::vector<std::pair<bool, std::optional<std::string>>> agreements{
      {true, std::nullopt}, {false, "user-7"}};
  EXPECT_EQ(agreements_, agreements);
  EXPECT_EQ(accountSettings_, 1);
  EXPECT_EQ(browser_, std::vector<std::string>{"https://quendix.test/terms"});
  EXPECT_EQ(finishes_, 1);
}

TEST_F(SetupScreenTest, AnOverrideHoldsThePageUntilItIsCleared) {
  setup::SetupState fixed;
  fixed.isSignedIn = true;
  fixed.email = "preview@x.test";
  override_.state.set(fixed);
  isSignedIn_.set(false);
  hasAgreed_.set(true);
  EXPECT_EQ(screen_->state(), fixed);
  override_.state.set(std::nullopt);
  const auto live = screen_->state();
  EXPECT_FALSE(live.isSignedIn);
  EXPECT_TRUE(live.hasAgreed);
}

}  // namespace
}  // namespace quendix::test
