#include <gtest/gtest.h>

#include "account/AccountTestSupport.h"
#include "account/SignInFlow.h"

namespace quendix::test {
namespace {

using Notice = SignInFlow::Notice;
using Phase = SignInFlow::Phase;
using Origin = SignInFlow::Origin;
using Op = InMemoryCredentialStore::Operation;

class SignInFlowTest : public AuthFixture {
 protected:
  SignInFlowTest() {
    SignInFlow::Shell shell;
    shell.openURL = [this](const std::string& url, UrlOpener::Done done) {
      opened_.push_back(url);
      answers_.push_back(std::move(done));
    };
    shell.announce = [this](const std::string& text) { announced_.push_back(text); };
    shell.copyToPasteboard = [this](const std::string& text) { pasteboard_ = text; };
    shell.showToast = [this](const std::string& title, const std::string&) {
      toasts_.push_back(title);
    };
    shell.isSignInWindowVisible = [this] { return windowVisible_; };
    shell.isSetupWindowVisible = [] { return false; };
    shell.didSignIn = [this](Origin origin) { signedInFrom_.push_back(origin); };
    shell.clearRecentRecordings = [this] { ++recentCleared_; };
    flow_ = std::make_unique<SignInFlow>(auth_, shell, "https://app.quendix.test");
  }

  // Begins a sign-in the way the sign-in window does.
  void start(Origin origin = Origin::standalone, bool switching = false) {
    flow_->open(auth_.beginSignIn(false, switching), origin, switching);
  }
  static std::string link(const std::string& query) { return "quendix://auth?" + query; }
  static std::string goodLink(const std::string& user = "user-1") {
    return link(std::string("state=") + kSignInState + "&token=tok-" + user + "&user_id=" + user +
                "&refresh_token=ref-" + user + "&user_email=" + user + "%40x.test");
  }

  AuthService auth_{dependencies()};
  std::unique_ptr<SignInFlow> flow_;
  std::vector<std::string> opened_;
  // The desktop's answers to each hand-off, in order, for the test to give.
  std::vector<UrlOpener::Done> answers_;
  std::vector<std::string> announced_;
  std::vector<std::string> toasts_;
  std::optional<std::string> pasteboard_;
  std::vector<Origin> signedInFrom_;
  bool windowVisible_ = false;
  int recentCleared_ = 0;
};

TEST_F(SignInFlowTest, OpenWithoutAddressChangesNothing) {
  flow_->notice.set(Notice::rejected);
  flow_->open(std::nullopt, Origin::setup, true);
  EXPECT_EQ(flow_->phase.value(), Phase::idle);
  EXPECT_EQ(flow_->notice.value(), Notice::rejected);
  EXPECT_EQ(flow_->origin.value(), Origin::standalone);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(SignInFlowTest, OpenWaitsForTheBrowserAndLogsOnlyTheBase) {
  flow_->notice.set(Notice::expired);
  start(Origin::setup);
  EXPECT_EQ(flow_->phase.value(), Phase::waiting);
  EXPECT_EQ(flow_->notice.value(), std::nullopt);
  EXPECT_EQ(flow_->origin.value(), Origin::setup);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(announced_, std::vector<std::string>{"Finish signing in in your browser"});
  EXPECT_EQ(logs_.count("Opening sign-in page at https://app.quendix.test"), 1u);
  EXPECT_EQ(logs_.count(kSignInState), 0u);
}

TEST_F(SignInFlowTest, SaysTheBrowserOpenedOnlyOnceTheDesktopTookThePage) {
  using HandOff = SignInFlow::HandOff;
  start(Origin::setup);
  EXPECT_EQ(flow_->handOff.value(), HandOff::opening) << "nothing claimed before the answer";
  answers_.at(0)(true);
  EXPECT_EQ(flow_->handOff.value(), HandOff::opened);

  // Open again: an answer of the earlier hand-off no longer counts.
  flow_->openAgain();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], opened_[0]) << "the same page, no new sign-in";
  EXPECT_EQ(flow_->handOff.value(), HandOff::opening);
  answers_.at(0)(false);
  EXPECT_EQ(flow_->handOff.value(), HandOff::opening);
  answers_.at(1)(false);
  EXPECT_EQ(flow_->handOff.value(), HandOff::failed);
  EXPECT_EQ(flow_->phase.value(), Phase::waiting) << "the link still signs in once pasted";
  EXPECT_EQ(announced_.back(), SignInFlow::kNoBrowserText);
  flow_->copyLink();
  EXPECT_EQ(pasteboard_, opened_[0]);

  // Idle: nothing to open again; an answer after the flow is gone is dropped.
  flow_->reset();
  flow_->openAgain();
  EXPECT_EQ(opened_.size(), 2u);
  auto late = answers_.at(1);
  flow_.reset();
  late(true);
}

// The table of hand-backs: what each answer of the pending-sign-in check
// does to the flow, the session and the banner.
TEST_F(SignInFlowTest, CallbackTable) {
  struct Case {
    const char* name;
    std::function<std::string()> arrange;  // returns the link
    bool result = false;
    Phase phase;
    std::optional<Notice> notice = std::nullopt;
    bool signedIn = false;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {.name = "none started: silent",
       .arrange =
           [this] {
             flow_->notice.set(std::nullopt);
             return goodLink();
           },
       .phase = Phase::idle,
       .logged = "Ignoring sign-in link: no sign-in was started from this app"},
      {.name = "expired at exactly 600 s",
       .arrange =
           [this] {
             start();
             clock_.advance(std::chrono::seconds(600));  // the expiry timer has not run yet
             return goodLink();
           },
       .phase = Phase::idle,
       .notice = Notice::expired,
       .logged = "Ignoring sign-in link: the sign-in expired"},
      {.name = "state mismatch while waiting keeps waiting",
       .arrange =
           [this] {
             start();
             return link("state=wrong&token=t&user_id=u");
           },
       .phase = Phase::waiting,
       .notice = Notice::rejected,
       .logged = "Ignoring sign-in link: it does not match the sign-in started from this app"},
      {.name = "items only in the fragment are no query",
       .arrange =
           [this] {
             start();
             return "quendix://auth#?" + goodLink().substr(std::string("quendix://auth?").size());
           },
       .phase = Phase::waiting,
       .notice = Notice::rejected,
       .logged = "Ignoring sign-in link: it does not match the sign-in started from this app"},
      {.name = "fragment after the query is not part of the last item",
       .arrange =
           [this] {
             start();
             return goodLink() + "#?token=other";
           },
       .result = true,
       .phase = Phase::idle,
       .signedIn = true,
       .logged = "Successfully signed in"},
      {.name = "missing token",
       .arrange =
           [this] {
             start();
             return link(std::string("state=") + kSignInState + "&user_id=u");
           },
       .phase = Phase::idle,
       .notice = Notice::rejected,
       .logged = "Missing required authentication parameters"},
      {.name = "empty token",
       .arrange =
           [this] {
             start();
             return link(std::string("state=") + kSignInState + "&token=&user_id=u");
           },
       .phase = Phase::idle,
       .notice = Notice::rejected,
       .logged = "Missing required authentication parameters"},
      {.name = "stored",
       .arrange =
           [this] {
             start();
             return goodLink();
           },
       .result = true,
       .phase = Phase::idle,
       .signedIn = true,
       .logged = "Successfully signed in"},
      {.name = "store failed",
       .arrange =
           [this] {
             start();
             store_->script(Op::add, KeychainService::kUserIdKey,
                            CredentialStatus::storeUnavailable);
             return goodLink();
           },
       .phase = Phase::idle,
       .notice = Notice::couldNotSave,
       .logged = "Failed to store authentication tokens"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh flow and session.
    auth_.clearAuthData();
    auth_.setPendingSignIn(std::nullopt);
    flow_->reset();
    store_->clearScripts();
    LogCapture logs;
    const std::string url = c.arrange();
    EXPECT_EQ(flow_->handleCallback(url), c.result);
    EXPECT_EQ(flow_->phase.value(), c.phase);
    EXPECT_EQ(flow_->notice.value(), c.notice);
    EXPECT_EQ(auth_.isSignedIn(), c.signedIn);
    EXPECT_EQ(logs.count(c.logged), 1u) << c.logged;
    // No token, refresh token, state or link in any log line.
    for (const char* secret : {"tok-user-1", "ref-user-1", kSignInState, "quendix://"}) {
      EXPECT_EQ(logs.count(secret), 0u) << secret;
    }
    loop_.runPending();
  }
}

// A value that is not text counts as absent: a required one refuses the
// link and leaves the signed-in session as it was.
TEST_F(SignInFlowTest, ValuesThatAreNotUtf8CountAsAbsent) {
  const std::string state = std::string("state=") + kSignInState;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"stray byte in the token", "&token=%FF&user_id=user-2"},
      {"truncated sequence in the token", "&token=ab%E2%82&user_id=user-2"},
      {"overlong encoding in the user id", "&token=tok&user_id=%C0%AF"},
      {"surrogate in the user id", "&token=tok&user_id=%ED%A0%80"},
      {"beyond U+10FFFF in the user id", "&token=tok&user_id=%F4%90%80%80"},
  };
  for (const auto& [name, items] : cases) {
    SCOPED_TRACE(name);
    auth_.clearAuthData();
    ASSERT_TRUE(auth_.signIn("tok-user-1", "user-1", std::string("ref-user-1"), std::nullopt));
    const int changesBefore = authChanges_;
    LogCapture logs;
    start(Origin::settings, /*switching=*/true);
    EXPECT_FALSE(flow_->handleCallback(link(state + items)));
    EXPECT_EQ(logs.count("Missing required authentication parameters"), 1u);
    EXPECT_EQ(flow_->notice.value(), Notice::rejected);
    EXPECT_EQ(auth_.userId(), "user-1");
    EXPECT_EQ(stored(KeychainService::kAccessTokenKey), "tok-user-1");
    EXPECT_EQ(stored(KeychainService::kRefreshTokenKey), "ref-user-1");
    EXPECT_EQ(authChanges_, changesBefore);
    EXPECT_TRUE(endpoints_.signOuts().empty());
  }

  // An optional value that is not text is left out; the sign-in goes on.
  auth_.clearAuthData();
  start();
  EXPECT_TRUE(flow_->handleCallback(
      link(state + "&token=tok&user_id=user-3&refresh_token=%FE%FF&user_email=caf%C3%A9%40x")));
  EXPECT_EQ(auth_.userId(), "user-3");
  EXPECT_EQ(stored(KeychainService::kRefreshTokenKey), std::nullopt);
  EXPECT_EQ(auth_.userEmail(), "caf\u00e9@x");
}

// The link's user id ends up in the service's paths: an id the id guard
// refuses refuses the link, before anything of the session changes.
TEST_F(SignInFlowTest, UserIdsTheIdGuardRefusesRefuseTheLink) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"parent folder", ".."},
      {"current folder", "."},
      {"encoded dots", "%2E%2E"},
      {"path inside the id", "user-2%2F..%2Fadmin"},
      {"space", "user%202"},
      {"NUL", "user-2%00"},
      {"non-ASCII letter", "us%C3%A9r"},
      {"longer than 128 characters", std::string(129, 'a')},
  };
  for (const auto& [name, id] : cases) {
    SCOPED_TRACE(name);
    auth_.clearAuthData();
    ASSERT_TRUE(auth_.signIn("tok-user-1", "user-1", std::nullopt, std::nullopt));
    const int changesBefore = authChanges_;
    LogCapture logs;
    start(Origin::settings, /*switching=*/true);
    EXPECT_FALSE(flow_->handleCallback(
        link(std::string("state=") + kSignInState + "&token=tok-new&user_id=" + id)));
    EXPECT_EQ(logs.count("Ignoring sign-in link: its user id is not a valid id"), 1u);
    EXPECT_EQ(flow_->phase.value(), Phase::idle);
    EXPECT_EQ(flow_->notice.value(), Notice::rejected);
    EXPECT_EQ(auth_.userId(), "user-1");
    EXPECT_EQ(stored(KeychainService::kAccessTokenKey), "tok-user-1");
    EXPECT_EQ(authChanges_, changesBefore);
    EXPECT_TRUE(endpoints_.signOuts().empty());
    EXPECT_EQ(recentCleared_, 0);
  }

  // The longest id the guard takes still signs in.
  auth_.clearAuthData();
  start();
  const std::string longest = "u-_." + std::string(124, '7');
  EXPECT_TRUE(flow_->handleCallback(
      link(std::string("state=") + kSignInState + "&token=tok&user_id=" + longest)));
  EXPECT_EQ(auth_.userId(), longest);
}

TEST_F(SignInFlowTest, MismatchLeavesTheRightHandBackWorking) {
  start();
  EXPECT_FALSE(flow_->handleCallback(link("state=wrong&token=t&user_id=u")));
  EXPECT_EQ(flow_->notice.value(), Notice::rejected);
  EXPECT_TRUE(flow_->handleCallback(goodLink()));
  EXPECT_EQ(flow_->notice.value(), std::nullopt);
  EXPECT_EQ(signedInFrom_, std::vector<Origin>{Origin::standalone});
}

TEST_F(SignInFlowTest, MismatchWhileIdleShowsABannerOnlyWhenASignInSurfaceIsVisible) {
  auth_.beginSignIn(false, false);  // pending, but the flow is idle
  EXPECT_FALSE(flow_->handleCallback(link("state=wrong")));
  EXPECT_EQ(flow_->notice.value(), std::nullopt);
  windowVisible_ = true;
  EXPECT_FALSE(flow_->handleCallback(link("state=wrong")));
  EXPECT_EQ(flow_->notice.value(), Notice::rejected);
}

TEST_F(SignInFlowTest, AHandBackIsUsedOnce) {
  start();
  ASSERT_TRUE(flow_->handleCallback(goodLink()));
  flow_->notice.set(std::nullopt);
  EXPECT_FALSE(flow_->handleCallback(goodLink()));
  EXPECT_EQ(flow_->notice.value(), std::nullopt);
  EXPECT_EQ(logs_.count("Ignoring sign-in link: no sign-in was started from this app"), 1u);

  // A failed hand-back consumed its sign-in too.
  start();
  EXPECT_FALSE(
      flow_->handleCallback(link(std::string("state=") + kSignInState + "&token=&user_id=u")));
  EXPECT_FALSE(flow_->handleCallback(goodLink()));
  EXPECT_EQ(logs_.count("Ignoring sign-in link: no sign-in was started from this app"), 2u);
}

TEST_F(SignInFlowTest, OnlyTheFirstItemOfANameCounts) {
  start();
  EXPECT_FALSE(flow_->handleCallback(
      link(std::string("state=wrong&state=") + kSignInState + "&token=t&user_id=u")));
  EXPECT_EQ(flow_->phase.value(), Phase::waiting);
}

TEST_F(SignInFlowTest, AnotherAccountIsRefusedUnlessSwitching) {
  ASSERT_TRUE(auth_.signIn("tok-user-1", "user-1", std::nullopt, std::nullopt));

  start();
  EXPECT_FALSE(flow_->handleCallback(goodLink("user-2")));
  EXPECT_EQ(flow_->notice.value(), Notice::rejected);
  EXPECT_EQ(auth_.userId(), "user-1");
  EXPECT_TRUE(endpoints_.signOuts().empty());
  EXPECT_EQ(recentCleared_, 0);

  start(Origin::settings, /*switching=*/true);
  EXPECT_TRUE(flow_->handleCallback(goodLink("user-2")));
  EXPECT_EQ(auth_.userId(), "user-2");
  ASSERT_EQ(endpoints_.signOuts().size(), 1u);
  EXPECT_EQ(endpoints_.signOuts()[0].accessToken, "tok-user-1");
  EXPECT_EQ(recentCleared_, 1);
  EXPECT_EQ(signedInFrom_, std::vector<Origin>{Origin::settings});
  EXPECT_FALSE(flow_->isSwitchingAccount());
}

TEST_F(SignInFlowTest, SameAccountDuringASwitchSignsInAgainWithoutSigningOut) {
  ASSERT_TRUE(auth_.signIn("tok-old", "user-1", std::nullopt, std::nullopt));
  start(Origin::settings, true);
  EXPECT_TRUE(flow_->handleCallback(goodLink("user-1")));
  EXPECT_TRUE(endpoints_.signOuts().empty());
  EXPECT_EQ(recentCleared_, 1);
}

TEST_F(SignInFlowTest, SwitchWhoseStoreFailsKeepsTheRecentRecordings) {
  ASSERT_TRUE(auth_.signIn("tok-user-1", "user-1", std::nullopt, std::nullopt));
  start(Origin::settings, true);
  store_->script(Op::add, KeychainService::kUserIdKey, CredentialStatus::storeUnavailable);
  EXPECT_FALSE(flow_->handleCallback(goodLink("user-2")));
  EXPECT_EQ(flow_->notice.value(), Notice::couldNotSave);
  EXPECT_EQ(recentCleared_, 0);
  EXPECT_FALSE(auth_.isSignedIn());
}

TEST_F(SignInFlowTest, TimersSayTakingLongThenExpire) {
  start();
  clock_.advance(std::chrono::seconds(59));
  loop_.runPending();
  EXPECT_FALSE(flow_->isTakingLong.value());
  clock_.advance(std::chrono::seconds(1));
  loop_.runPending();
  EXPECT_TRUE(flow_->isTakingLong.value());

  // Opening again restarts both timers from zero.
  start();
  EXPECT_FALSE(flow_->isTakingLong.value());
  clock_.advance(std::chrono::seconds(540));  // the first open's expiry falls due here
  loop_.runPending();
  EXPECT_EQ(flow_->phase.value(), Phase::waiting);
  clock_.advance(std::chrono::seconds(59));
  loop_.runPending();
  EXPECT_EQ(flow_->phase.value(), Phase::waiting);
  clock_.advance(std::chrono::seconds(1));  // 600 s after the second open
  loop_.runPending();
  EXPECT_EQ(flow_->phase.value(), Phase::idle);
  EXPECT_EQ(flow_->notice.value(), Notice::expired);
  EXPECT_FALSE(auth_.pendingSignIn());
}

TEST_F(SignInFlowTest, ExpiryAfterASuccessfulSignInChangesNothing) {
  start();
  ASSERT_TRUE(flow_->handleCallback(goodLink()));
  clock_.advance(std::chrono::seconds(700));
  loop_.runPending();
  EXPECT_EQ(flow_->notice.value(), std::nullopt);
  EXPECT_FALSE(flow_->isTakingLong.value());
  EXPECT_TRUE(auth_.isSignedIn());
}

TEST_F(SignInFlowTest, ResetKeepsNoticeAndURLAndCopyLinkStillWorks) {
  start();
  const std::string page = opened_.back();
  flow_->notice.set(Notice::rejected);
  flow_->reset();
  EXPECT_EQ(flow_->notice.value(), Notice::rejected);
  flow_->copyLink();
  EXPECT_EQ(pasteboard_, page);
  EXPECT_EQ(toasts_, std::vector<std::string>{"Sign-in link copied"});
}

TEST(SignInFlowNotice, Messages) {
  EXPECT_EQ(SignInFlow::message(Notice::expired), "This sign-in expired. Start again.");
  EXPECT_EQ(SignInFlow::message(Notice::rejected),
            "We couldn\u2019t follow this sign-in. Start again from here.");
  EXPECT_EQ(SignInFlow::message(Notice::couldNotSave),
            "We couldn\u2019t save your sign-in on this computer. Try again.");
}

}  // namespace
}  // namespace quendix::test
