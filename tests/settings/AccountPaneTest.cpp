#include <gtest/gtest.h>

#include "settings/AccountPaneModel.h"

namespace quendix::settings {
namespace {

using Workspace = WorkspaceTargetStore::Workspace;
using A = AccountActivity;

TEST(AccountPane, ButtonsAndCaptionFollowTheActivityAndTheNetwork) {
  const struct {
    A activity;
    bool online;
    bool switchEnabled;
    bool signOutEnabled;
    bool pickerEnabled;
    std::optional<std::string> caption;
  } cases[] = {
      {A::idle, true, true, true, true, std::nullopt},
      {A::idle, false, false, true, false, "You’re offline."},
      {A::countdown, true, false, false, true, "Available after the upload finishes."},
      {A::recording, true, false, false, true, "Available after the upload finishes."},
      {A::paused, false, false, false, false, "Available after the upload finishes."},
      {A::saving, true, false, false, true, "Available after the upload finishes."},
      {A::uploading, false, false, false, false, "Available after the upload finishes."},
  };
  for (const auto& c : cases) {
    AccountSnapshot s;
    s.isSignedIn = true;
    s.activity = c.activity;
    s.isOnline = c.online;
    const auto p = presentAccount(s);
    SCOPED_TRACE(static_cast<int>(c.activity));
    EXPECT_EQ(p.switchEnabled, c.switchEnabled);
    EXPECT_EQ(p.signOutEnabled, c.signOutEnabled);
    EXPECT_EQ(p.pickerEnabled, c.pickerEnabled);
    EXPECT_EQ(p.caption, c.caption);
  }
  AccountSnapshot switching;
  switching.isSwitching = true;
  EXPECT_FALSE(presentAccount(switching).pickerEnabled);
}

TEST(AccountPane, AvatarWorkspacesAndSelection) {
  AccountSnapshot s;
  s.isSignedIn = true;
  EXPECT_EQ(presentAccount(s).avatarInitial, "?");
  EXPECT_FALSE(presentAccount(s).email) << "the placeholder stands in";
  s.email = "";
  EXPECT_EQ(presentAccount(s).avatarInitial, "?");
  s.email = "ada@example.com";
  EXPECT_EQ(presentAccount(s).avatarInitial, "A");
  EXPECT_FALSE(presentAccount(s).showsWorkspaceRow);

  s.workspaces = {{"t1", "Team One", false, true},
                  {"t2", "Viewers", true, false},
                  {"t3", "Team Three", false, true}};
  s.target = WorkspaceTargetStore::Target{};
  s.target->teamId = "t1";
  s.target->teamName = "Team One";
  auto p = presentAccount(s);
  EXPECT_TRUE(p.showsWorkspaceRow);
  EXPECT_EQ(p.workspaceOptions, (std::vector<std::string>{"t1", "t3"}));
  EXPECT_EQ(p.workspaceSelection, "t2") << "the current one, though it cannot record";
  EXPECT_EQ(p.workspaceSelectionTitle, "Viewers");
  EXPECT_EQ(p.teamName, "Team One");

  s.workspaces[1].isCurrent = false;
  EXPECT_EQ(presentAccount(s).workspaceSelection, "t1") << "the target's team";
  s.target.reset();
  EXPECT_EQ(presentAccount(s).workspaceSelection, "");
  EXPECT_EQ(workspaceTitle(s, "gone"), "gone");
  s.lastError = "The service said no.";
  EXPECT_EQ(presentAccount(s).errorBanner, "The service said no.");
}

TEST(AccountPane, WarnsOnlyWithRecordingsWaitingAndNamesOnlyAKnownAccount) {
  EXPECT_EQ(pendingUploadWarning(0, "ada@example.com"), std::nullopt);
  EXPECT_EQ(
      pendingUploadWarning(3, "ada@example.com"),
      "3 recordings haven’t uploaded yet. They stay on this computer and upload the next time you "
      "sign in as ada@example.com.");
  const std::string anonymous =
      "3 recordings haven’t uploaded yet. They stay on this computer and upload the next time you "
      "sign "
      "in.";
  EXPECT_EQ(pendingUploadWarning(3, std::nullopt), anonymous);
  EXPECT_EQ(pendingUploadWarning(3, ""), anonymous) << "no \"sign in as .\"";
}

struct AccountActionsFixture : ::testing::Test {
  AccountSnapshot snapshot;
  std::vector<std::string> calls;
  std::vector<AccountConfirmation> asked;
  std::function<void()> pendingAction;
  bool setupVisible = false;

  AccountPaneModel makePane() {
    return AccountPaneModel(
        [this] { return snapshot; },
        {[this] { return setupVisible; }, [this] { calls.push_back("setup"); },
         [this] { calls.push_back("sign-in window"); }, [this] { calls.push_back("switch"); },
         [this] { calls.push_back("sign out"); }, [this] { calls.push_back("refresh"); },
         [this](const Workspace& w) { calls.push_back("workspace " + w.id); },
         [this](const AccountConfirmation& c, std::function<void()> action) {
           asked.push_back(c);
           pendingAction = std::move(action);
         }});
  }
};

TEST_F(AccountActionsFixture, SwitchAndSignOutAskOnlyWithRecordingsWaiting) {
  snapshot.isSignedIn = true;
  auto pane = makePane();
  pane.switchAccount();
  pane.signOut();
  EXPECT_EQ(calls, (std::vector<std::string>{"switch", "sign out"}));
  EXPECT_TRUE(asked.empty());

  calls.clear();
  snapshot.pendingRecordings = 2;
  pane.switchAccount();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Switch account?");
  EXPECT_EQ(asked[0].cancelTitle, "Cancel");
  EXPECT_EQ(asked[0].actionTitle, "Switch account");
  EXPECT_FALSE(asked[0].destructive);
  EXPECT_TRUE(calls.empty()) << "nothing happens before the answer";
  pendingAction();
  EXPECT_EQ(calls, std::vector<std::string>{"switch"});

  pane.signOut();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].title, "Sign out?");
  EXPECT_EQ(asked[1].actionTitle, "Sign out");
  EXPECT_EQ(
      asked[1].message,
      "2 recordings haven’t uploaded yet. They stay on this computer and upload the next time you "
      "sign in.");
}

TEST_F(AccountActionsFixture, SignInRefreshAndWorkspacePicks) {
  auto pane = makePane();
  pane.appear();
  EXPECT_TRUE(calls.empty()) << "signed out: nothing to refresh";
  pane.signIn();
  setupVisible = true;
  pane.signIn();
  EXPECT_EQ(calls, (std::vector<std::string>{"sign-in window", "setup"}));

  calls.clear();
  snapshot.isSignedIn = true;
  pane.update();  // the form changes while on screen
  pane.update();
  EXPECT_EQ(calls, std::vector<std::string>{"refresh"});

  snapshot.workspaces = {{"t1", "One", true, true}, {"t2", "Two", false, false}};
  calls.clear();
  pane.pickWorkspace("t2");
  pane.pickWorkspace("missing");
  EXPECT_EQ(calls, std::vector<std::string>{"workspace t2"}) << "the store decides about t2";
}

}  // namespace
}  // namespace quendix::settings
