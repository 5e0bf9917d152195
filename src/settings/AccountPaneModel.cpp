#include "settings/AccountPaneModel.h"

#include <algorithm>
#include <cctype>

#include "logging/PortCheck.h"

namespace quendix::settings {

std::vector<std::string> AccountPaneModel::Actions::missing() const {
  return PortCheck()
      .require(isSetupWindowVisible, "isSetupWindowVisible")
      .require(showSetupWindow, "showSetupWindow")
      .require(showSignInWindow, "showSignInWindow")
      .require(switchAccount, "switchAccount")
      .require(signOut, "signOut")
      .require(refreshWorkspaces, "refreshWorkspaces")
      .require(switchWorkspace, "switchWorkspace")
      .require(confirm, "confirm")
      .missing();
}

bool isBusy(AccountActivity activity) {
  return activity != AccountActivity::idle;
}

std::string workspaceTitle(const AccountSnapshot& snapshot, const std::string& id) {
  for (const auto& workspace : snapshot.workspaces) {
    if (workspace.id == id) return workspace.name;
  }
  return id;
}

namespace {

// The first character, upper-cased; a multi-byte first character is kept
// whole.
std::string initialOf(const std::string& email) {
  const auto lead = static_cast<unsigned char>(email[0]);
  std::size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  std::string initial = email.substr(0, length);
  if (length == 1) initial[0] = static_cast<char>(std::toupper(lead));
  return initial;
}

std::string selectionOf(const AccountSnapshot& snapshot) {
  for (const auto& workspace : snapshot.workspaces) {
    if (workspace.isCurrent) return workspace.id;
  }
  if (snapshot.target) return snapshot.target->teamId;
  return {};
}

}  // namespace

AccountPresentation presentAccount(const AccountSnapshot& snapshot) {
  AccountPresentation p;
  p.signedIn = snapshot.isSignedIn;
  const bool busy = isBusy(snapshot.activity);
  p.avatarInitial = snapshot.email && !snapshot.email->empty() ? initialOf(*snapshot.email) : "?";
  p.email = snapshot.email;
  if (snapshot.target) p.teamName = snapshot.target->teamName;
  p.showsWorkspaceRow = !snapshot.workspaces.empty();
  for (const auto& workspace : snapshot.workspaces) {
    if (!workspace.canRecord) continue;
    p.workspaceOptions.push_back(workspace.id);
    p.workspaceOptionTitles.push_back(workspaceTitle(snapshot, workspace.id));
  }
  p.workspaceSelection = selectionOf(snapshot);
  p.workspaceSelectionTitle = workspaceTitle(snapshot, p.workspaceSelection);
  p.pickerEnabled = snapshot.isOnline && !snapshot.isSwitching;
  p.errorBanner = snapshot.lastError;
  p.switchEnabled = !busy && snapshot.isOnline;
  p.signOutEnabled = !busy;
  if (busy) {
    p.caption = "Available after the upload finishes.";
  } else if (!snapshot.isOnline) {
    p.caption = "You’re offline.";
  }
  return p;
}

std::optional<std::string> pendingUploadWarning(std::size_t pending,
                                                const std::optional<std::string>& email) {
  if (pending == 0) return std::nullopt;
  const std::string count = std::to_string(pending);
  const bool one = pending == 1;
  const std::string opening =
      one ? count + " recording hasn’t uploaded yet. It stays on this computer"
          : count + " recordings haven’t uploaded yet. They stay on this computer";
  if (email && !email->empty()) {
    return opening + " and upload" + (one ? "s" : "") + " the next time you sign in as " + *email +
           ".";
  }
  return opening + " and upload" + (one ? "s" : "") + " the next time you sign in.";
}

AccountPaneModel::AccountPaneModel(std::function<AccountSnapshot()> snapshot, Actions actions)
    : snapshot_(std::move(snapshot)), actions_(std::move(actions)) {}

void AccountPaneModel::appear() {
  const bool signedIn = snapshot_().isSignedIn;
  shownForm_ = signedIn;
  if (signedIn && actions_.refreshWorkspaces) actions_.refreshWorkspaces();
}

void AccountPaneModel::update() {
  if (!shownForm_) return;
  if (snapshot_().isSignedIn != *shownForm_) appear();
}

void AccountPaneModel::signIn() {
  if (actions_.isSetupWindowVisible && actions_.isSetupWindowVisible()) {
    if (actions_.showSetupWindow) actions_.showSetupWindow();
    return;
  }
  if (actions_.showSignInWindow) actions_.showSignInWindow();
}

void AccountPaneModel::switchAccount() {
  const auto snapshot = snapshot_();
  const auto message = pendingUploadWarning(snapshot.pendingRecordings, snapshot.email);
  if (!message) {
    if (actions_.switchAccount) actions_.switchAccount();
    return;
  }
  if (actions_.confirm) {
    actions_.confirm({"Switch account?", *message, "Cancel", "Switch account", false},
                     actions_.switchAccount);
  }
}

void AccountPaneModel::signOut() {
  const auto snapshot = snapshot_();
  const auto message = pendingUploadWarning(snapshot.pendingRecordings, snapshot.email);
  if (!message) {
    if (actions_.signOut) actions_.signOut();
    return;
  }
  if (actions_.confirm) {
    actions_.confirm({"Sign out?", *message, "Cancel", "Sign out", false}, actions_.signOut);
  }
}

void AccountPaneModel::pickWorkspace(const std::string& id) {
  const auto snapshot = snapshot_();
  const auto it = std::find_if(snapshot.workspaces.begin(), snapshot.workspaces.end(),
                               [&](const auto& workspace) { return workspace.id == id; });
  if (it != snapshot.workspaces.end() && actions_.switchWorkspace) actions_.switchWorkspace(*it);
}

}  // namespace quendix::settings
