#include "account/SignInFlow.h"

#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/IdGuard.h"
#include "foundation/Text.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes `text`; nothing when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

SignInFlow::SignInFlow(AuthService& auth, Shell shell, std::string webBase)
    : auth_(auth),
      shell_(std::move(shell)),
      webBase_(std::move(webBase)),
      self_(std::make_shared<SignInFlow*>(this)) {}

SignInFlow::~SignInFlow() = default;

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
      return "We couldn\u2019t save your sign-in on this Mac. Try again.";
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
  if (shell_.openURL) shell_.openURL(*url);
  // The base only: the page's query carries the one-time state.
  Logger::info("Opening sign-in page at " + webBase_);
  if (shell_.announce) shell_.announce("Finish signing in in your browser");
  scheduleTimers();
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
  // The fragment ends the address: a '?' inside it starts no query.
  const std::string_view address = std::string_view(url).substr(0, url.find('#'));
  const auto question = address.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = address.substr(question + 1);

  // A link whose query does not decode counts as having no items.
  std::vector<std::pair<std::string, std::optional<std::string>>> items;
  while (true) {
    const auto amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    const auto equals = item.find('=');
    auto key = percentDecode(item.substr(0, equals));
    if (!key) return std::nullopt;
    std::optional<std::string> value;
    if (equals != std::string_view::npos) {
      value = percentDecode(item.substr(equals + 1));
      if (!value) return std::nullopt;
      // Nothing downstream can store or send bytes that are not text.
      if (!isValidUtf8(*value)) value.reset();
    }
    items.emplace_back(std::move(*key), std::move(value));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  for (const auto& [key, value] : items) {
    if (key != name) continue;
    if (!value || value->empty()) return std::nullopt;
    return value;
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
