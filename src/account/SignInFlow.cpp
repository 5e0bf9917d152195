#include "account/SignInFlow.h"

#include "foundation/DispatchQueue.h"
#include "foundation/IdGuard.h"
#include "foundation/Text.h"
#include "foundation/UrlComponents.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"

namespace quendix {

SignInFlow::SignInFlow(AuthService& auth, Shell shell, std::string webBase)
    : auth_(auth),
      shell_(std::move(shell)),
      webBase_(std::move(webBase)),
      self_(std::make_shared<SignInFlow*>(this)) {}

SignInFlow::~SignInFlow() = default;

std::vector<std::string> SignInFlow::Shell::missing() const {
  return PortCheck()
      .require(openURL, "openURL")
      .require(announce, "announce")
      .require(copyToPasteboard, "copyToPasteboard")
      .require(showToast, "showToast")
      .require(isSignInWindowVisible, "isSignInWindowVisible")
      .require(isSetupWindowVisible, "isSetupWindowVisible")
      .require(didSignIn, "didSignIn")
      .require(clearRecentRecordings, "clearRecentRecordings")
      .missing();
}

void SignInFlow::setShell(Shell shell) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  shell_ = std::move(shell);
}

std::string SignInFlow::message(Notice notice) {
  switch (notice) {
    case Notice::expired:
      return "This sign-in expired. Start again.";
    case Notice::rejected:
      return "We couldn\u2019t follow this sign-in. Start again from here.";
    case Notice::couldNotSave:
      return "We couldn\u2019t save your sign-in on this computer. Try again.";
  }
  return {};
}

bool SignInFlow::isSignInOnScreen() const {
  return phase.value() == Phase::waiting ||
         (shell_.isSignInWindowVisible && shell_.isSignInWindowVisible()) ||
         (shell_.isSetupWindowVisible && shell_.isSetupWindowVisible());
}

void SignInFlow::open(const std::optional<std::string>& url, Origin newOrigin, bool switchAccount) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (!url) return;
  url_ = url;
  origin.set(newOrigin);
  isSwitchingAccount_ = switchAccount;
  notice.set(std::nullopt);
  isTakingLong.set(false);
  phase.set(Phase::waiting);
  handToBrowser();
  // The base only: the page's query carries the one-time state.
  Logger::info("Opening sign-in page at " + webBase_);
  if (shell_.announce) shell_.announce("Finish signing in in your browser");
  scheduleTimers();
}

void SignInFlow::openAgain() {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (!url_ || phase.value() != Phase::waiting) return;
  handToBrowser();
}

void SignInFlow::handToBrowser() {
  const std::uint64_t round = ++handOffRound_;
  handOff.set(HandOff::opening);
  if (!shell_.openURL) {
    handOff.set(HandOff::failed);
    return;
  }
  std::weak_ptr<SignInFlow*> weak = self_;
  shell_.openURL(*url_, [weak, round](bool accepted) {
    auto self = weak.lock();
    if (!self || (*self)->handOffRound_ != round) return;
    SignInFlow& flow = **self;
    flow.handOff.set(accepted ? HandOff::opened : HandOff::failed);
    if (accepted) return;
    Logger::warning("No browser took the sign-in page");
    if (flow.shell_.announce) flow.shell_.announce(kNoBrowserText);
  });
}

void SignInFlow::scheduleTimers() {
  const std::uint64_t round = ++timerRound_;
  std::weak_ptr<SignInFlow*> weak = self_;
  DispatchQueue::main().asyncAfter(kLongWait, [weak, round] {
    auto self = weak.lock();
    if (!self || (*self)->timerRound_ != round) return;
    (*self)->isTakingLong.set(true);
  });
  DispatchQueue::main().asyncAfter(kExpiry, [weak, round] {
    auto self = weak.lock();
    if (!self || (*self)->timerRound_ != round) return;
    SignInFlow& flow = **self;
    if (flow.phase.value() != Phase::waiting) return;
    flow.auth_.setPendingSignIn(std::nullopt);
    flow.reset();
    flow.notice.set(Notice::expired);
  });
}

void SignInFlow::reset() {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  ++timerRound_;
  phase.set(Phase::idle);
  isTakingLong.set(false);
  isSwitchingAccount_ = false;
}

void SignInFlow::copyLink() {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (!url_) return;
  if (shell_.copyToPasteboard) shell_.copyToPasteboard(*url_);
  if (shell_.showToast)
    shell_.showToast("Sign-in link copied", "Paste it into the browser you use.");
}

std::optional<std::string> SignInFlow::queryValue(const std::string& url, const std::string& name) {
  // A link whose query does not decode counts as having no items.
  const auto items = UrlComponents::parse(url).queryItems;
  if (!items) return std::nullopt;
  for (const auto& item : *items) {
    if (item.name != name) continue;
    // Nothing downstream can store or send bytes that are not text.
    if (!item.value || item.value->empty() || !isValidUtf8(*item.value)) return std::nullopt;
    return item.value;
  }
  return std::nullopt;
}

bool SignInFlow::handleCallback(const std::string& callbackURL) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  switch (auth_.consumePendingSignIn(queryValue(callbackURL, "state"))) {
    case AuthService::PendingSignInCheck::noneStarted:
      Logger::warning("Ignoring sign-in link: no sign-in was started from this app");
      return false;
    case AuthService::PendingSignInCheck::expired:
      Logger::warning("Ignoring sign-in link: the sign-in expired");
      reset();
      notice.set(Notice::expired);
      return false;
    case AuthService::PendingSignInCheck::mismatch:
      Logger::warning("Ignoring sign-in link: it does not match the sign-in started from this app");
      if (isSignInOnScreen()) notice.set(Notice::rejected);
      return false;
    case AuthService::PendingSignInCheck::ok:
      break;
  }

  const auto token = queryValue(callbackURL, "token");
  const auto userId = queryValue(callbackURL, "user_id");
  if (!token || !userId) {
    Logger::error("Missing required authentication parameters");
    reset();
    notice.set(Notice::rejected);
    return false;
  }

  // The id names the user in the service's paths; one that could climb
  // out of its segment after a proxy decodes it refuses the whole link.
  if (!isSafeId(*userId)) {
    Logger::error("Ignoring sign-in link: its user id is not a valid id");
    reset();
    notice.set(Notice::rejected);
    return false;
  }

  if (auth_.isSignedIn()) {
    const auto current = auth_.userId();
    if (current && !current->empty() && *current != *userId) {
      if (!isSwitchingAccount_) {
        Logger::warning("Ignoring sign-in link for another account (no switch in progress)");
        reset();
        notice.set(Notice::rejected);
        return false;
      }
      auth_.signOut();
    }
  }

  const Origin signedInFrom = origin.value();
  const auto refreshToken = queryValue(callbackURL, "refresh_token");
  const auto userEmail = queryValue(callbackURL, "user_email");
  if (!auth_.signIn(*token, *userId, refreshToken, userEmail)) {
    reset();
    notice.set(Notice::couldNotSave);
    return false;
  }
  if (isSwitchingAccount_ && shell_.clearRecentRecordings) shell_.clearRecentRecordings();
  reset();
  notice.set(std::nullopt);
  if (shell_.didSignIn) shell_.didSignIn(signedInFrom);
  return true;
}

}  // namespace quendix
