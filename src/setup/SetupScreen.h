#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/SignInFlow.h"
#include "account/WorkspaceTargetStore.h"
#include "foundation/Published.h"
#include "foundation/Signal.h"
#include "foundation/Subscription.h"
#include "setup/SetupState.h"
#include "shell/SetupPermissionsModel.h"

namespace quendix {
class AppStateModel;
class AuthService;
class NetworkStatus;
class RecordingConsentStore;
}  // namespace quendix

namespace quendix::setup {

// What the page reports, one call per user action.
struct SetupActions {
  std::function<void()> signIn;
  std::function<void()> openBrowserAgain;
  std::function<void()> cancelSignIn;
  std::function<void()> copySignInLink;
  std::function<void()> dismissNotice;
  std::function<void()> switchAccount;
  std::function<void(SetupPermission)> permission;
  std::function<void(SetupPermission)> restart;
  std::function<void(bool)> setAgreed;
  std::function<void(const std::string&)> openLink;
  std::function<void()> openRecorder;
};

// A fixed snapshot shown in place of the live one, for previews. Nothing in
// the program sets one, so the window shows the live state, details folded,
// under identity 0.
struct SetupStateOverride {
  Published<std::optional<SetupState>> state;
  // The first value of the agreement details' disclosure.
  Published<bool> showsDetails{false};
  // A new value makes the page a new one, its own state starting again.
  Published<int> revision{0};
};

// The setup window's root: follows the services, derives the snapshot the
// page shows and turns the page's actions into calls of the services.
//
// Main thread only. The end of the opening moment runs on the main queue
// 0.3 s after the first appearance, on `Clock::current()`.
class SetupScreen {
 public:
  // The services the screen reads and calls. Every pointer outlives it.
  struct Sources {
    Published<bool>* isSignedIn = nullptr;
    Published<std::optional<std::string>>* email = nullptr;
    Published<std::optional<std::string>>* userId = nullptr;
    Published<bool>* hasAgreed = nullptr;
    SignInFlow* flow = nullptr;
    Published<SetupPermissionsModel::Statuses>* statuses = nullptr;
    Published<bool>* suggestsScreenRestart = nullptr;
    std::function<void()> startObservingPermissions;
    std::function<void()> stopObservingPermissions;
    std::function<void(SetupPermission)> requestPermission;
    Published<bool>* isOnline = nullptr;
    Published<std::optional<WorkspaceTargetStore::Target>>* target = nullptr;
    std::function<void()> refreshWorkspaces;
    // A new pending browser sign-in's page, none when it cannot be made.
    std::function<std::optional<std::string>()> beginSignIn;
    // Forgets the pending sign-in, so a late hand-back finds none.
    std::function<void()> cancelPendingSignIn;
    std::function<void(bool agreed, const std::optional<std::string>& userId)> setAgreed;
    // Opens an address through the program's opener, which refuses what
    // its rule does not allow.
    std::function<void(const std::string&)> openURL;
    std::function<void()> showAccountSettings;
    // The service's web address (the waiting hint names its host).
    std::string webBase;
    // None: always the live state.
    SetupStateOverride* override = nullptr;
  };

  // The program's services, each the single one of its kind.
  static Sources live(AppStateModel& app, SignInFlow& flow, SetupPermissionsModel& permissions,
                      NetworkStatus& network, WorkspaceTargetStore& workspace, AuthService& auth,
                      RecordingConsentStore& consent, std::function<void(const std::string&)> openURL,
                      std::function<void()> showAccountSettings, std::string webBase);

  static constexpr Clock::Duration kLoadingMoment = std::chrono::milliseconds(300);

  // `onOpenRecorder` and `onRestart` lead back to the window's owner.
  SetupScreen(Sources sources, std::optional<SetupStep> anchor,
              std::function<void()> onOpenRecorder,
              std::function<void(SetupPermission)> onRestart);
  ~SetupScreen();
  SetupScreen(const SetupScreen&) = delete;
  SetupScreen& operator=(const SetupScreen&) = delete;

  SetupState state() const;
  const SetupActions& actions() const { return actions_; }
  const std::optional<SetupStep>& anchor() const { return anchor_; }
  const std::string& webBase() const { return sources_.webBase; }
  SetupStateOverride* stateOverride() const { return sources_.override; }

  // The page comes on screen / leaves it.
  void appear();
  void disappear();

  // After any followed service published; read `state()` again.
  Signal<> changed;

 private:
  void buildActions(std::function<void()> onOpenRecorder,
                    std::function<void(SetupPermission)> onRestart);

  Sources sources_;
  const std::optional<SetupStep> anchor_;
  SetupActions actions_;
  bool isLoading_ = true;
  bool loadingScheduled_ = false;
  bool observing_ = false;
  std::vector<Subscription> subscriptions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quendix::setup
