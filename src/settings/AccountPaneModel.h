#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/WorkspaceTargetStore.h"

namespace quendix::settings {

// What the program is doing, as the account buttons care about it (the
// state model's activity).
enum class AccountActivity { idle, countdown, recording, paused, saving, uploading };

// Everything the Account pane shows, read afresh at every update from the
// state model, the workspace store and the network status.
struct AccountSnapshot {
  bool isSignedIn = false;
  std::optional<std::string> email;
  AccountActivity activity = AccountActivity::idle;
  std::size_t pendingRecordings = 0;
  std::vector<WorkspaceTargetStore::Workspace> workspaces;
  std::optional<WorkspaceTargetStore::Target> target;
  bool isSwitching = false;
  std::optional<std::string> lastError;
  bool isOnline = true;
};

struct AccountPresentation {
  bool signedIn = false;
  std::string avatarInitial;            // "?" without an e-mail
  std::optional<std::string> email;     // none: the placeholder block
  std::optional<std::string> teamName;  // the line under the e-mail
  bool showsWorkspaceRow = false;
  std::vector<std::string> workspaceOptions;  // ids that can record
  std::vector<std::string> workspaceOptionTitles;
  std::string workspaceSelection;
  std::string workspaceSelectionTitle;
  bool pickerEnabled = false;
  std::optional<std::string> errorBanner;  // the store's error text
  bool switchEnabled = false;
  bool signOutEnabled = false;
  std::optional<std::string> caption;
};

bool isBusy(AccountActivity activity);
AccountPresentation presentAccount(const AccountSnapshot& snapshot);
// The name of the first workspace with the id; the id itself when none.
std::string workspaceTitle(const AccountSnapshot& snapshot, const std::string& id);
// The confirmation's message before switching or signing out; none when no
// recording waits. An empty e-mail names no account, like a missing one.
std::optional<std::string> pendingUploadWarning(std::size_t pending,
                                                const std::optional<std::string>& email);

// A question asked before switching or signing out: two buttons, the first
// the safe one and the Return key.
struct AccountConfirmation {
  std::string title;
  std::string message;
  std::string cancelTitle = "Cancel";
  std::string actionTitle;
  bool destructive = false;
};

// The Account pane's actions. Main thread only.
class AccountPaneModel {
 public:
  struct Actions {
    std::function<bool()> isSetupWindowVisible;
    std::function<void()> showSetupWindow;
    std::function<void()> showSignInWindow;
    // The shell's sign-in with switching on.
    std::function<void()> switchAccount;
    std::function<void()> signOut;
    std::function<void()> refreshWorkspaces;
    std::function<void(const WorkspaceTargetStore::Workspace&)> switchWorkspace;
    // Asks, as a sheet on the settings window when it is visible; calls
    // `onAction` only when the second button is chosen.
    std::function<void(const AccountConfirmation&, std::function<void()> onAction)> confirm;

    // The names of the members left unset: a program gives every one.
    std::vector<std::string> missing() const;
  };

  AccountPaneModel(std::function<AccountSnapshot()> snapshot, Actions actions);

  // The pane comes on screen; `update` after every publish of the models it
  // reads: the list is refreshed whenever the signed-in form appears.
  void appear();
  void update();

  AccountPresentation presentation() const { return presentAccount(snapshot_()); }

  void signIn();
  void switchAccount();
  void signOut();
  void pickWorkspace(const std::string& id);

 private:
  std::function<AccountSnapshot()> snapshot_;
  Actions actions_;
  std::optional<bool> shownForm_;  // signed in, while on screen
};

}  // namespace quendix::settings
