#include "setup/SetupScreen.h"

#include "account/AuthService.h"
#include "account/NetworkStatus.h"
#include "account/RecordingConsentStore.h"
#include "foundation/DispatchQueue.h"
#include "shell/AppStateModel.h"

namespace quendix::setup {

SetupScreen::Sources SetupScreen::live(AppStateModel& app, SignInFlow& flow,
                                       SetupPermissionsModel& permissions, NetworkStatus& network,
                                       WorkspaceTargetStore& workspace, AuthService& auth,
                                       RecordingConsentStore& consent,
                                       std::function<void(const std::string&)> openURL,
                                       std::function<void()> showAccountSettings,
                                       std::string webBase) {
  Sources s;
  s.isSignedIn = &app.isSignedIn;
  s.email = &app.email;
  s.userId = &app.userId;
  s.hasAgreed = &app.hasAgreedToRecording;
  s.flow = &flow;
  s.statuses = &permissions.statuses;
  s.suggestsScreenRestart = &permissions.suggestsScreenRestart;
  s.startObservingPermissions = [&permissions] { permissions.startObserving(); };
  s.stopObservingPermissions = [&permissions] { permissions.stopObserving(); };
  s.requestPermission = [&permissions](SetupPermission p) { permissions.request(p); };
  s.isOnline = &network.isOnline();
  s.target = &workspace.target;
  s.refreshWorkspaces = [&workspace] { workspace.refresh(); };
  s.beginSignIn = [&auth] { return auth.beginSignIn(false, false); };
  s.cancelPendingSignIn = [&auth] { auth.setPendingSignIn(std::nullopt); };
  s.setAgreed = [&consent](bool agreed, const std::optional<std::string>& userId) {
    consent.setAgreed(agreed, userId);
  };
  s.openURL = std::move(openURL);
  s.showAccountSettings = std::move(showAccountSettings);
  s.webBase = std::move(webBase);
  return s;
}

SetupScreen::SetupScreen(Sources sources, std::optional<SetupStep> anchor,
                         std::function<void()> onOpenRecorder,
                         std::function<void(SetupPermission)> onRestart)
    : sources_(std::move(sources)), anchor_(anchor) {
  buildActions(std::move(onOpenRecorder), std::move(onRestart));
  auto notify = [this] { changed.emit(); };
  auto follow = [&](auto* published) {
    if (published) {
      subscriptions_.push_back(published->subscribeToChanges([notify](const auto&) { notify(); }));
    }
  };
  follow(sources_.isSignedIn);
  follow(sources_.email);
  follow(sources_.userId);
  follow(sources_.hasAgreed);
  if (auto* flow = sources_.flow) {
    follow(&flow->phase);
    follow(&flow->notice);
    follow(&flow->isTakingLong);
    follow(&flow->handOff);
  }
  follow(sources_.statuses);
  follow(sources_.suggestsScreenRestart);
  follow(sources_.isOnline);
  follow(sources_.target);
  if (auto* fixed = sources_.override) follow(&fixed->state);
}

SetupScreen::~SetupScreen() {
  *alive_ = false;
  disappear();
}

SetupState SetupScreen::state() const {
  if (sources_.override) {
    if (auto fixed = sources_.override->state.value()) return *fixed;
  }
  SetupState s;
  const auto statuses =
      sources_.statuses ? sources_.statuses->value() : SetupPermissionsModel::Statuses{};
  const auto screen = statuses.find(SetupPermission::screenRecording);
  s.isLoading = isLoading_ &&
                (screen == statuses.end() || screen->second == SetupPermissionStatus::checking);
  s.isSignedIn = sources_.isSignedIn && sources_.isSignedIn->value();
  if (sources_.email) s.email = sources_.email->value();
  if (sources_.target) {
    if (const auto target = sources_.target->value()) s.workspaceName = target->teamName;
  }
  if (const auto* flow = sources_.flow) {
    s.signInPhase = flow->phase.value();
    s.signInNotice = flow->notice.value();
    s.signInTakingLong = flow->isTakingLong.value();
    s.signInHandOff = flow->handOff.value();
  }
  s.isOnline = !sources_.isOnline || sources_.isOnline->value();
  s.permissions = statuses;
  s.suggestsScreenRestart = sources_.suggestsScreenRestart && sources_.suggestsScreenRestart->value();
  s.hasAgreed = sources_.hasAgreed && sources_.hasAgreed->value();
  return s;
}

void SetupScreen::appear() {
  if (!observing_) {
    observing_ = true;
    if (sources_.startObservingPermissions) sources_.startObservingPermissions();
  }
  if (sources_.isSignedIn && sources_.isSignedIn->value() && sources_.refreshWorkspaces) {
    sources_.refreshWorkspaces();
  }
  if (loadingScheduled_) return;
  loadingScheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main().asyncAfter(kLoadingMoment, [this, alive] {
    const auto token = alive.lock();
    if (!token || !*token || !isLoading_) return;
    isLoading_ = false;
    changed.emit();
  });
}

void SetupScreen::disappear() {
  if (!observing_) return;
  observing_ = false;
  if (sources_.stopObservingPermissions) sources_.stopObservingPermissions();
}

void SetupScreen::buildActions(std::function<void()> onOpenRecorder,
                               std::function<void(SetupPermission)> onRestart) {
  auto& s = sources_;
  actions_.signIn = [&s] {
    if (!s.beginSignIn) return;
    const auto url = s.beginSignIn();
    if (!url || !s.flow) return;
    s.flow->open(url, SignInFlow::Origin::setup, false);
  };
  actions_.openBrowserAgain = [&s] {
    if (s.flow) s.flow->openAgain();
  };
  actions_.cancelSignIn = [&s] {
    if (s.cancelPendingSignIn) s.cancelPendingSignIn();
    if (s.flow) {
      s.flow->reset();
      s.flow->notice.set(std::nullopt);
    }
  };
  actions_.copySignInLink = [&s] {
    if (s.flow) s.flow->copyLink();
  };
  actions_.dismissNotice = [&s] {
    if (s.flow) s.flow->notice.set(std::nullopt);
  };
  actions_.switchAccount = [&s] {
    if (s.showAccountSettings) s.showAccountSettings();
  };
  actions_.permission = [&s](SetupPermission p) {
    if (s.requestPermission) s.requestPermission(p);
  };
  actions_.restart = [onRestart = std::move(onRestart)](SetupPermission p) {
    if (onRestart) onRestart(p);
  };
  actions_.setAgreed = [&s](bool agreed) {
    if (!s.setAgreed) return;
    s.setAgreed(agreed, s.userId ? s.userId->value() : std::nullopt);
  };
  actions_.openLink = [&s](const std::string& url) {
    if (!url.empty() && s.openURL) s.openURL(url);
  };
  actions_.openRecorder = [onOpenRecorder = std::move(onOpenRecorder)] {
    if (onOpenRecorder) onOpenRecorder();
  };
}

}  // namespace quendix::setup
