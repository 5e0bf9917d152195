#include "account/AuthService.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/IdGuard.h"
#include "foundation/NumberText.h"
#include "foundation/Text.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

// The sign-in state must not be guessable: it comes from the kernel's
// generator at every call, never from a seeded one whose state a child
// process would share.
std::uint64_t kernelRandom64() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t filled = 0;
  while (filled < sizeof value) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof value - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  return value;
}

std::string systemUUID() {
  std::uint64_t high = kernelRandom64();
  std::uint64_t low = kernelRandom64();
  high = (high & ~0xF000ULL) | 0x4000ULL;                // version 4
  low = (low & ~(0xC000ULL << 48)) | (0x8000ULL << 48);  // RFC 4122 variant
  return uuidText(high, low, /*upper=*/false);
}

// An absolute http(s) address with a host and no white space.
bool isUsableBase(std::string_view address) {
  if (std::any_of(address.begin(), address.end(),
                  [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
    return false;
  }
  std::string_view rest;
  if (address.substr(0, 8) == "https://") {
    rest = address.substr(8);
  } else if (address.substr(0, 7) == "http://") {
    rest = address.substr(7);
  } else {
    return false;
  }
  const auto hostEnd = rest.find_first_of("/?#");
  return hostEnd != 0 && !rest.empty() && rest.find_first_of("?#") == std::string_view::npos;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

AuthService::AuthService(Dependencies dependencies) : deps_(std::move(dependencies)) {
  if (!deps_.keychain || !deps_.defaults || !deps_.notifications)
    throw std::invalid_argument(
        "the session is made without its keychain, settings or "
        "notification centre");
  if (!deps_.makeUUID) deps_.makeUUID = systemUUID;
  if (!deps_.serverLocaleCode) deps_.serverLocaleCode = [] { return std::string("en"); };
}

AuthServiceEndpoints* AuthService::endpoints() const {
  return deps_.endpoints ? deps_.endpoints() : nullptr;
}

std::optional<std::string> AuthService::loadQuietly(const char* key) const {
  try {
    return deps_.keychain->loadString(key);
  } catch (const KeychainService::KeychainError&) {
    return std::nullopt;
  }
}

// --- Queries -------------------------------------------------------------

bool AuthService::isSignedIn() const {
  if (deps_.defaults->boolForKey(kLocallySignedOutKey)) return false;
  const auto token = loadQuietly(KeychainService::kAccessTokenKey);
  return token && !token->empty();
}

std::optional<std::string> AuthService::userId() const {
  if (!isSignedIn()) return std::nullopt;
  try {
    return deps_.keychain->loadString(KeychainService::kUserIdKey);
  } catch (const KeychainService::KeychainError& error) {
    Logger::error(std::string("Failed to retrieve user ID: ") + error.what());
    return std::nullopt;
  }
}

std::optional<std::string> AuthService::userEmail() const {
  if (!isSignedIn()) return std::nullopt;
  try {
    return deps_.keychain->loadString(KeychainService::kUserEmailKey);
  } catch (const KeychainService::KeychainError& error) {
    Logger::error(std::string("Failed to retrieve user email: ") + error.what());
    return std::nullopt;
  }
}

std::int64_t AuthService::sessionGeneration() const {
  std::lock_guard lock(sessionLock_);
  return generation_;
}

// --- Changes -------------------------------------------------------------

void AuthService::notifyChange() {
  objectWillChange.emit();
  deps_.notifications->post(kAuthStateChangedNotification);
  Logger::info("Auth state changed notification posted");
}

bool AuthService::signIn(const std::string& token, const std::string& userId,
                         const std::optional<std::string>& refreshToken,
                         const std::optional<std::string>& userEmail) {
  std::int64_t generation = 0;
  {
    std::unique_lock lock(sessionLock_);
    generation = ++generation_;
    // The previous session's items go first, so that no refresh token or
    // e-mail of an earlier account survives a sign-in that brings none.
    deps_.keychain->clearAllSecrets();
    if (deps_.resetWorkspace) deps_.resetWorkspace();
    try {
      deps_.keychain->saveString(token, KeychainService::kAccessTokenKey);
      deps_.keychain->saveString(userId, KeychainService::kUserIdKey);
      if (refreshToken)
        deps_.keychain->saveString(*refreshToken, KeychainService::kRefreshTokenKey);
      if (userEmail) deps_.keychain->saveString(*userEmail, KeychainService::kUserEmailKey);
    } catch (const KeychainService::KeychainError& error) {
      Logger::error(std::string("Failed to store authentication tokens: ") + error.what());
      deps_.keychain->clearAllSecrets();
      // The previous session is gone already: mark the session signed out,
      // so that an item the clean-up could not delete never counts as a
      // half session, and tell everyone the state changed.
      deps_.defaults->set(kLocallySignedOutKey, true);
      lock.unlock();
      notifyChange();
      return false;
    }
    deps_.defaults->set(kLocallySignedOutKey, false);
  }
  notifyChange();
  Logger::success("Successfully signed in");
  if (isSignedIn()) {
    validateAfterSignIn(generation);
  } else {
    Logger::warning("Token validation failed after sign in");
  }
  return true;
}

void AuthService::validateAfterSignIn(std::int64_t generation) {
  AuthServiceEndpoints* remote = endpoints();
  if (!remote) return;
  Logger::info("Validating authentication token");
  remote->validateToken([this, generation](AuthServiceEndpoints::Result result) {
    if (result) {
      Logger::info(std::string("Token validation result: ") + (result.value() ? "true" : "false"));
      if (result.value()) {
        Logger::info("Token validated successfully after sign in");
      } else {
        Logger::warning("Token validation failed after sign in");
      }
      return;
    }
    const APIError& error = result.error();
    Logger::warning("Token validation failed: " + error.errorDescription());
    Logger::warning("Token validation failed after sign in");
    // The service said the token is not valid: undo this sign-in (unless
    // the session has changed since) and let the shell tell the user. A
    // failure that is no answer about the token (network, time-out, server
    // trouble) keeps the session.
    const bool refused = error.kind() == APIError::Kind::authenticationError ||
                         error.kind() == APIError::Kind::forbidden;
    if (!refused) return;
    {
      std::lock_guard lock(sessionLock_);
      if (generation_ != generation) return;
    }
    if (!isSignedIn()) return;
    Logger::warning("The service refused the new session's token; signing out");
    clearAuthData();
    if (deps_.markSessionEnded) {
      DispatchQueue::main().async([mark = deps_.markSessionEnded] { mark(); });
    }
  });
}

bool AuthService::applyRefreshedTokens(const std::string& token, const std::string& userId,
                                       const std::optional<std::string>& refreshToken,
                                       std::int64_t generation) {
  std::unique_lock lock(sessionLock_);
  const bool signedOutLocally = deps_.defaults->boolForKey(kLocallySignedOutKey);
  const auto storedUserId = loadQuietly(KeychainService::kUserIdKey);
  if (generation != generation_ || signedOutLocally || (storedUserId && *storedUserId != userId)) {
    lock.unlock();
    Logger::warning("Token refresh landed after sign-out or an account switch \u2014 dropped");
    return false;
  }
  try {
    deps_.keychain->saveString(token, KeychainService::kAccessTokenKey);
    deps_.keychain->saveString(userId, KeychainService::kUserIdKey);
    if (refreshToken) deps_.keychain->saveString(*refreshToken, KeychainService::kRefreshTokenKey);
  } catch (const KeychainService::KeychainError& error) {
    Logger::error(std::string("Failed to save refreshed token: ") + error.what());
    clearAuthData();
    lock.unlock();
    if (deps_.markSessionEnded) {
      DispatchQueue::main().async([mark = deps_.markSessionEnded] { mark(); });
    }
    return true;
  }
  lock.unlock();
  notifyChange();
  Logger::success("Token refreshed successfully");
  return true;
}

void AuthService::signOut() {
  std::optional<std::string> accessToken;
  try {
    accessToken = deps_.keychain->loadString(KeychainService::kAccessTokenKey);
  } catch (const KeychainService::KeychainError& error) {
    if (error.kind() != KeychainService::KeychainError::Kind::itemNotFound) {
      Logger::error(std::string("Error retrieving access token for sign out: ") + error.what());
    }
  }
  std::optional<std::string> refreshToken;
  try {
    refreshToken = deps_.keychain->loadString(KeychainService::kRefreshTokenKey);
  } catch (const KeychainService::KeychainError& error) {
    if (error.kind() != KeychainService::KeychainError::Kind::itemNotFound) {
      Logger::warning(std::string("Failed to retrieve refresh token for sign out: ") +
                      error.what());
    }
  }
  clearAuthData();
  if (!accessToken && !refreshToken) {
    Logger::warning("No token available for remote sign out; local auth data cleared");
    return;
  }
  AuthServiceEndpoints* remote = endpoints();
  if (!remote) return;
  remote->signOut(std::move(accessToken), std::move(refreshToken),
                  [](AuthServiceEndpoints::Result result) {
                    if (result) {
                      Logger::success("Sign out successful - access and refresh tokens revoked");
                    } else {
                      Logger::error("Sign out API error: " + result.error().errorDescription());
                    }
                  });
}

void AuthService::clearAuthData() {
  {
    std::lock_guard lock(sessionLock_);
    ++generation_;
    deps_.defaults->set(kLocallySignedOutKey, true);
    deps_.keychain->clearAllSecrets();
  }
  if (deps_.resetWorkspace) deps_.resetWorkspace();
  notifyChange();
  Logger::info("Authentication data cleared");
}

void AuthService::validateToken(std::function<void(bool)> completion) {
  Logger::info("Validating authentication token");
  AuthServiceEndpoints* remote = endpoints();
  if (!remote) {
    if (completion) completion(false);
    return;
  }
  remote->validateToken([completion = std::move(completion)](AuthServiceEndpoints::Result result) {
    if (!result) {
      Logger::warning("Token validation failed: " + result.error().errorDescription());
      if (completion) completion(false);
      return;
    }
    Logger::info(std::string("Token validation result: ") + (result.value() ? "true" : "false"));
    if (completion) completion(result.value());
  });
}

// --- Browser sign-in -------------------------------------------------------

std::optional<std::string> AuthService::beginSignIn(bool registerAccount, bool switchAccount) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  const std::string state = asciiLowercased(deps_.makeUUID());
  pendingSignIn_ = PendingSignIn{
      state,
      Clock::current().wallNow() +
          std::chrono::duration_cast<std::chrono::system_clock::duration>(kPendingSignInLifetime)};

  const std::string page = deps_.webBase + (registerAccount ? "/register" : "/auth/desktop-login");
  if (!isUsableBase(page)) {
    Logger::error("Invalid authentication URL for " + deps_.webBase);
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> items = {
      {"device_name", deviceName()},
      {"platform", "mac"},
      {"state", state},
  };
  if (registerAccount) items.emplace_back("desktop_login", "1");
  if (switchAccount) items.emplace_back("switch", "1");
  items.emplace_back("locale", deps_.serverLocaleCode());

  std::string url = page;
  for (std::size_t i = 0; i < items.size(); ++i) {
    url += i == 0 ? '?' : '&';
    url += percentEncodeQueryComponent(items[i].first) + "=" +
           percentEncodeQueryComponent(items[i].second);
  }
  return url;
}

void AuthService::initiateSignIn(Required<std::function<void(const std::string& page)>> notOpened) {
  const auto url = beginSignIn(false, false);
  if (!url) return;
  const auto opened = [page = *url, notOpened = notOpened.get()](bool accepted) {
    if (!accepted) notOpened(page);
  };
  if (deps_.urlOpener) {
    deps_.urlOpener->open(*url, opened);
  } else {
    opened(false);
  }
  Logger::info("Opening authentication URL: " + deps_.webBase + "/auth/desktop-login");
}

AuthService::PendingSignInCheck AuthService::consumePendingSignIn(
    const std::optional<std::string>& state) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (!pendingSignIn_) return PendingSignInCheck::noneStarted;
  if (Clock::current().wallNow() >= pendingSignIn_->expiresAt) {
    pendingSignIn_.reset();
    return PendingSignInCheck::expired;
  }
  if (!state || asciiLowercased(*state) != pendingSignIn_->state)
    return PendingSignInCheck::mismatch;
  pendingSignIn_.reset();
  return PendingSignInCheck::ok;
}

const std::optional<AuthService::PendingSignIn>& AuthService::pendingSignIn() const {
  return pendingSignIn_;
}

void AuthService::setPendingSignIn(std::optional<PendingSignIn> pending) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  pendingSignIn_ = std::move(pending);
}

// --- Device name -------------------------------------------------------------

std::string AuthService::decodeCString(std::string_view bytes) {
  const auto nul = bytes.find('\0');
  if (nul == std::string_view::npos) return {};
  return repairedUtf8(bytes.substr(0, nul));
}

// Mac hardware reports its model identifier in the firmware tables too
// ("MacBookPro16,1"), so those machines are named as the table below says.
// Any other machine is named by the model its firmware reports, trimmed; a
// machine that reports none is a "Computer".
std::string AuthService::modelName(std::string_view identifier) {
  static const std::pair<std::string_view, std::string_view> kPrefixes[] = {
      {"MacBookPro", "MacBook Pro"}, {"MacBookAir", "MacBook Air"},
      {"MacBook", "MacBook"},        {"iMac", "iMac"},
      {"Macmini", "Mac mini"},       {"MacPro", "Mac Pro"},
  };
  for (const auto& [prefix, name] : kPrefixes) {
    if (startsWith(identifier, prefix)) return std::string(name);
  }
  if (identifier.find("Mac") != std::string_view::npos) return "Mac Studio";
  std::string_view trimmed = identifier;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) {
    trimmed.remove_prefix(1);
  }
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) {
    trimmed.remove_suffix(1);
  }
  if (trimmed.empty()) return "Computer";
  return std::string(trimmed);
}

std::string AuthService::deviceModelName() const {
  std::optional<std::string> raw =
      deps_.systemInfo ? deps_.systemInfo->machineModel() : std::nullopt;
  // The firmware's text comes without a terminator; give it the one the
  // decoding looks for.
  const std::string identifier = raw ? decodeCString(*raw + '\0') : std::string();
  return modelName(identifier);
}

std::string AuthService::deviceName() const {
  const std::string fullName = deps_.systemInfo ? deps_.systemInfo->fullUserName() : std::string();
  return fullName + "'s " + deviceModelName();
}

}  // namespace quendix
