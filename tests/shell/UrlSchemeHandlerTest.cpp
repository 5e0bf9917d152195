#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/MainLoop.h"
#include "shell/Alert.h"
#include "shell/UrlSchemeHandler.h"
#include "shell/fake/RecordingAlertPresenter.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using Ids = std::optional<std::string>;

struct HandOff {
  Ids team, project, user;
  bool operator==(const HandOff&) const = default;
};

class UrlSchemeHandlerTest : public ::testing::Test {
 protected:
  UrlSchemeHandler::Actions actions() {
    return {.isSignedIn = [this] { return signedIn; },
            .userId = [this] { return appUser; },
            .accountEmail = [this] { return appEmail; },
            .confirmDifferentAccount =
                [this](const Ids& email) { return confirmDifferentAccount(alert, email); },
            .signOut = [this] { calls.push_back("signOut"); },
            .initiateSignIn = [this] { calls.push_back("initiateSignIn"); },
            .acceptHandOff =
                [this](const Ids& team, const Ids& project, const Ids& user) {
                  handOffs.push_back({team, project, user});
                },
            .openLauncher = [this] { ++launcherOpened; },
            .handleSignInCallback =
                [this](const std::string& url) {
                  callbacks.push_back(url);
                  return callbackAccepted;
                }};
  }
  // The launcher opens from the main queue: nothing of this test may be
  // left there for the next one.
  void TearDown() override { loop.runPending(); }

  bool process(const std::string& url) {
    const bool handled = handler.processURL(url);
    loop.runPending();
    return handled;
  }

  MainLoop loop;
  test::LogCapture logs;
  RecordingAlertPresenter presenter;
  Alert alert{presenter};
  bool signedIn = false;
  Ids appUser;
  Ids appEmail;
  bool callbackAccepted = true;
  std::vector<std::string> calls;
  std::vector<HandOff> handOffs;
  std::vector<std::string> callbacks;
  int launcherOpened = 0;
  UrlSchemeHandler handler{actions()};
};

TEST_F(UrlSchemeHandlerTest, RecordingLinksHandOffTheirIdsAndOpenTheLauncher) {
  struct Case {
    const char* url;
    bool handled;
    std::optional<HandOff> handOff;
  };
  const Case cases[] = {
      {"quendix://new-screencast?project_id=p1&team_id=t1", true, HandOff{"t1", "p1", {}}},
      {"quendix://new-recording?project_id=&team_id=t1", true, HandOff{"t1", {}, {}}},
      {"quendix://new-recording?team_id=t1&team_id=t2", true, HandOff{"t1", {}, {}}},
      {"quendix://new-recording?team_id=&team_id=t2", true, HandOff{{}, {}, {}}},
      {"quendix://new-recording?team_id", true, HandOff{{}, {}, {}}},
      {"quendix://new-recording", true, HandOff{{}, {}, {}}},
      {"quendix://new-recording/?project_id=p%2D1", true, HandOff{{}, "p-1", {}}},
      // Ids that fail the guard count as absent.
      {"quendix://new-recording?project_id=..&team_id=a%2Fb&user_id=u%20x", true,
       HandOff{{}, {}, {}}},
      {"quendix://new-recording?project_id=%ZZ", true, HandOff{{}, {}, {}}},
      // Scheme and host are compared exactly.
      {"QUENDIX://new-recording?team_id=t1", false, {}},
      {"https://new-recording?team_id=t1", false, {}},
      {"quendix://New-Recording?team_id=t1", false, {}},
      {"quendix://settings", false, {}},
      {"quendix:new-recording", false, {}},
      {"new-recording", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    handOffs.clear();
    launcherOpened = 0;
    EXPECT_EQ(process(c.url), c.handled);
    if (c.handOff) {
      EXPECT_EQ(handOffs, std::vector<HandOff>{*c.handOff});
      EXPECT_EQ(launcherOpened, 1);
    } else {
      EXPECT_TRUE(handOffs.empty());
      EXPECT_EQ(launcherOpened, 0);
    }
  }
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_TRUE(logs.contains("Unsupported URL scheme: QUENDIX"));
  EXPECT_TRUE(logs.contains("Ignoring quendix:// link with unknown host: settings"));
  EXPECT_TRUE(logs.contains("Ignoring quendix:// link with unknown host: nil"));
  EXPECT_TRUE(logs.contains("Unsupported URL scheme: nil"));
  EXPECT_TRUE(logs.contains("Recording link: project_id=p1 team_id=t1 user_id=nil"));
}

TEST_F(UrlSchemeHandlerTest, AnUnknownHostIsLoggedShortAndRedacted) {
  const std::string secret(48, 'k');
  for (const std::string& host :
       {std::string(100'000, 'h'), "t" + secret, secret + "\xE2\x82\xAC"}) {
    SCOPED_TRACE(host.substr(0, 10));
    logs.clear();
    EXPECT_FALSE(process("quendix://" + host));
    const auto lines = logs.lines("Ignoring quendix:// link with unknown host: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines[0].size(), 300u);
    EXPECT_EQ(lines[0].find(secret), std::string::npos);
  }
  logs.clear();
  EXPECT_FALSE(process(std::string(100'000, 'x') + "://new-recording"));
  const auto lines = logs.lines("Unsupported URL scheme: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LT(lines[0].size(), 300u);
}

TEST_F(UrlSchemeHandlerTest, ALinkFromAnotherAccountAsksAndFollowsTheAnswer) {
  signedIn = true;
  appUser = "u-app";
  appEmail = "ada@example.com";
  const std::string link = "quendix://new-recording?project_id=p1&team_id=t1&user_id=u-web";

  // Sign in with the browser's account: nothing handed off, no launcher.
  presenter.modalAnswers = {1000};
  EXPECT_TRUE(process(link));
  EXPECT_EQ(calls, (std::vector<std::string>{"signOut", "initiateSignIn"}));
  EXPECT_TRUE(handOffs.empty());
  EXPECT_EQ(launcherOpened, 0);
  const auto& asked = presenter.shown.at(0).request;
  EXPECT_EQ(asked.title, "Different Quendix account");
  EXPECT_EQ(asked.buttons,
            (std::vector<std::string>{"Sign in with the browser’s account",
                                      "Keep recording as ada@example.com", "Cancel"}));
  EXPECT_TRUE(logs.contains("Recording link is from another account (u-web); app is u-app"));

  // Keep this account: the link's user only, then the launcher.
  calls.clear();
  presenter.modalAnswers = {1001};
  EXPECT_TRUE(process(link));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(handOffs, (std::vector<HandOff>{{{}, {}, "u-web"}}));
  EXPECT_EQ(launcherOpened, 1);

  // Cancel, or the alert closed: nothing.
  for (int answer : {1002, kAlertStoppedResponse}) {
    presenter.modalAnswers = {answer};
    EXPECT_TRUE(process(link));
  }
  EXPECT_EQ(handOffs.size(), 1u);
  EXPECT_EQ(launcherOpened, 1);
  EXPECT_TRUE(calls.empty());

  // No e-mail known: the other texts.
  appEmail.reset();
  presenter.modalAnswers = {1002};
  process(link);
  EXPECT_EQ(presenter.shown.back().request.buttons.at(1), "Keep recording with this account");
}

TEST_F(UrlSchemeHandlerTest, NoQuestionWithoutTwoDifferentKnownUsers) {
  struct Case {
    const char* name;
    bool signedIn;
    Ids appUser;
    const char* link;
  };
  const Case cases[] = {
      {"same user", true, "u-1", "quendix://new-recording?user_id=u-1&team_id=t"},
      {"signed out", false, "u-1", "quendix://new-recording?user_id=u-2&team_id=t"},
      {"no app user", true, {}, "quendix://new-recording?user_id=u-2&team_id=t"},
      {"empty app user", true, "", "quendix://new-recording?user_id=u-2&team_id=t"},
      {"no link user", true, "u-1", "quendix://new-recording?team_id=t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signedIn = c.signedIn;
    appUser = c.appUser;
    handOffs.clear();
    EXPECT_TRUE(process(c.link));
    ASSERT_EQ(handOffs.size(), 1u);
    EXPECT_EQ(handOffs[0].team, "t");
  }
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(UrlSchemeHandlerTest, SignInCallbacksGoUnchangedToTheFlowAndAreNeverLogged) {
  const std::string callback =
      "quendix://auth-callback?state=s1&token=SECRET-TOKEN&refresh_token=SECRET-REFRESH";
  EXPECT_TRUE(process(callback));
  callbackAccepted = false;
  EXPECT_FALSE(process("quendix://auth?state=s2&token=SECRET-TOKEN"));
  EXPECT_EQ(callbacks,
            (std::vector<std::string>{callback, "quendix://auth?state=s2&token=SECRET-TOKEN"}));
  process("quendix://unknown?token=SECRET-TOKEN");
  process("Quendix://auth?token=SECRET-TOKEN");
  EXPECT_EQ(logs.count("SECRET"), 0u);
}

TEST_F(UrlSchemeHandlerTest, ARefusedLinkDoesNotStopTheOthers) {
  EXPECT_FALSE(handler.processURLs({"quendix://other", "quendix://new-recording?team_id=t"}));
  loop.runPending();
  EXPECT_EQ(handOffs.size(), 1u);
  EXPECT_TRUE(handler.processURLs({"quendix://new-recording", "quendix://new-screencast"}));
  EXPECT_FALSE(handler.processURLs({}));
  EXPECT_TRUE(logs.contains("No URLs provided"));
}

}  // namespace
}  // namespace quendix
