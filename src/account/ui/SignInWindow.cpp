#include "account/ui/SignInWindow.h"

#include <algorithm>

#include "foundation/UrlComponents.h"

namespace quendix {

SignInViewState signInViewState(SignInFlow::Phase phase,
                                const std::optional<SignInFlow::Notice>& notice, bool isOnline,
                                bool isTakingLong, SignInFlow::HandOff handOff,
                                const std::string& webBase) {
  SignInViewState state;
  if (notice) {
    const auto kind = *notice == SignInFlow::Notice::expired ? SignInBanner::Kind::warning
                                                             : SignInBanner::Kind::error;
    state.banner = SignInBanner{kind, SignInFlow::message(*notice), true};
  } else if (!isOnline) {
    state.banner = SignInBanner{SignInBanner::Kind::warning, kOfflineBanner, false};
  }
  state.waiting = phase == SignInFlow::Phase::waiting;
  state.showsLongWaitCaption = state.waiting && isTakingLong;
  state.offersCopyFirst = state.waiting && handOff == SignInFlow::HandOff::failed;
  if (state.waiting) {
    switch (handOff) {
      case SignInFlow::HandOff::opening:
        state.waitingHint = SignInFlow::kOpeningBrowserText;
        break;
      case SignInFlow::HandOff::opened:
        state.waitingHint = signInWaitingHint(webBase);
        break;
      case SignInFlow::HandOff::failed:
        state.waitingHint = SignInFlow::kNoBrowserText;
        break;
    }
  }
  state.defaultButton = state.offersCopyFirst ? "Copy sign-in link"
                        : state.waiting       ? "Open browser again"
                                              : "Sign in with browser";
  return state;
}

std::string signInWaitingHint(const std::string& webBase) {
  const auto host = UrlComponents::parse(webBase).host;
  const std::string shown = host && !host->empty() ? *host : "Quendix";
  return "We opened " + shown + ". If your browser asks to open Quendix, choose Open.";
}

SignInWindowModel::SignInWindowModel(SignInFlow& flow, AuthService& auth, Published<bool>& isOnline,
                                     Ports ports, std::string webBase)
    : flow_(flow),
      auth_(auth),
      isOnline_(isOnline),
      ports_(std::move(ports)),
      webBase_(std::move(webBase)) {}

SignInViewState SignInWindowModel::state() const {
  return signInViewState(flow_.phase.value(), flow_.notice.value(), isOnline_.value(),
                         flow_.isTakingLong.value(), flow_.handOff.value(), webBase_);
}

std::vector<Subscription> SignInWindowModel::observe(std::function<void()> changed) {
  std::vector<Subscription> subscriptions;
  subscriptions.push_back(
      flow_.phase.subscribeToChanges([changed](const SignInFlow::Phase&) { changed(); }));
  subscriptions.push_back(flow_.notice.subscribeToChanges(
      [changed](const std::optional<SignInFlow::Notice>&) { changed(); }));
  subscriptions.push_back(
      flow_.isTakingLong.subscribeToChanges([changed](const bool&) { changed(); }));
  subscriptions.push_back(
      flow_.handOff.subscribeToChanges([changed](const SignInFlow::HandOff&) { changed(); }));
  subscriptions.push_back(isOnline_.subscribeToChanges([changed](const bool&) { changed(); }));
  return subscriptions;
}

void SignInWindowModel::signIn(bool registerAccount) {
  flow_.open(auth_.beginSignIn(registerAccount, false), SignInFlow::Origin::standalone, false);
}

void SignInWindowModel::openBrowserAgain() {
  flow_.openAgain();
}

void SignInWindowModel::cancel() {
  auth_.setPendingSignIn(std::nullopt);
  flow_.reset();
  flow_.notice.set(std::nullopt);
}

void SignInWindowModel::escape() {
  if (flow_.phase.value() == SignInFlow::Phase::waiting) {
    cancel();
  } else if (ports_.closeWindow) {
    ports_.closeWindow();
  }
}

void SignInWindowModel::dismissNotice() {
  flow_.notice.set(std::nullopt);
}

SignInWindowController::SignInWindowController(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

void SignInWindowController::show() {
  if (!window_ && dependencies_.makeWindow) window_ = dependencies_.makeWindow();
  if (window_) {
    const auto& options = window_->windowOptions();
    const Size minSize = options.minSize.value_or(Size{std::min(320.0, options.size.width), 200.0});
    window_->show(false, options.size, minSize);
  }
  if (dependencies_.activateApplication) dependencies_.activateApplication();
}

void SignInWindowController::closeWindow() {
  if (window_) window_->host().close();
}

bool SignInWindowController::isVisible() const {
  return window_ && window_->host().isVisible();
}

}  // namespace quendix
