#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "account/AuthServiceEndpoints.h"
#include "account/KeychainService.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Signal.h"
#include "foundation/UserDefaults.h"
#include "platform/system_info/SystemInfo.h"
#include "platform/system_info/UrlOpener.h"

namespace quendix {

// The signed-in session of the program: whether and as whom the user is
// signed in, storing what a browser sign-in delivers, applying refreshed
// tokens, ending the session, and announcing every change. It also holds
// the pending browser sign-in and builds the sign-in page's address.
//
// No copy of the credentials lives in memory: they are in the keychain, and
// the signed-in state is derived from the keychain and the user-defaults
// flag "auth.locallySignedOut" at every query. What lives in memory is the
// session generation, which every sign-in and every clear advances by one,
// so that a token refresh started for an earlier session recognises that
// its answer is stale.
//
// Threads:
//  - queries (`isSignedIn`, `userId`, `userEmail`, `sessionGeneration`) may
//    be called from any thread; only the generation read takes the lock;
//  - `signIn`, `signOut`, `applyRefreshedTokens` run on the main thread;
//    `clearAuthData` on any thread;
//  - the browser sign-in (`beginSignIn`, `initiateSignIn`,
//    `consumePendingSignIn`, the pending sign-in) is main-thread only.
// `sessionLock` (recursive) is held for the generation change and the
// keychain writes of a sign-in, an applied refresh and a clear; never during
// a network call, and not while announcing (but for the failure path of an
// applied refresh, whose nested clear announces under the outer lock).
//
// "com.quendix.authStateChanged" is posted on the poster's thread, without
// object or user info, after every sign-in, applied refresh and clear.
class AuthService {
 public:
  // The pending browser sign-in: a one-time state and its expiry.
  struct PendingSignIn {
    std::string state;  // a random UUID, canonical, lower case
    std::chrono::system_clock::time_point expiresAt;
  };
  enum class PendingSignInCheck { ok, noneStarted, expired, mismatch };

  // `keychain`, `defaults` and `notifications` are required (made without
  // one, the service throws std::invalid_argument) and must outlive it;
  // every other member may be left empty (no endpoints: nothing is
  // validated or revoked; no opener: `initiateSignIn` opens nothing and says so). The
  // service must outlive the completions of the calls it starts.
  struct Dependencies {
    KeychainService* keychain = nullptr;
    UserDefaults* defaults = nullptr;
    NotificationCenter* notifications = nullptr;
    // Resolved at each use: the endpoints' owner needs this service too.
    std::function<AuthServiceEndpoints*()> endpoints;
    // Forgets the workspace data of the previous session.
    std::function<void()> resetWorkspace;
    // Tells the shell that the session ended (run on the main queue).
    std::function<void()> markSessionEnded;
    std::shared_ptr<SystemInfo> systemInfo;
    std::shared_ptr<UrlOpener> urlOpener;
    // The service's web base URL ({web}).
    std::string webBase;
    // The service's code of the user's language.
    std::function<std::string()> serverLocaleCode;
    // A new random UUID text; the system's by default.
    std::function<std::string()> makeUUID;
  };

  static constexpr const char* kAuthStateChangedNotification = "com.quendix.authStateChanged";
  static constexpr const char* kLocallySignedOutKey = "auth.locallySignedOut";
  // A browser sign-in is accepted up to, not at, this long after it began.
  static constexpr std::chrono::seconds kPendingSignInLifetime{600};

  explicit AuthService(Dependencies dependencies);

  // --- Queries (any thread) ---------------------------------------------
  bool isSignedIn() const;
  std::optional<std::string> userId() const;
  std::optional<std::string> userEmail() const;
  std::int64_t sessionGeneration() const;

  // --- Changes ----------------------------------------------------------
  // Stores a new session; true when every credential was stored. On false
  // nothing of it is left behind and the session counts as signed out.
  bool signIn(const std::string& token, const std::string& userId,
              const std::optional<std::string>& refreshToken,
              const std::optional<std::string>& userEmail);
  // Applies a token refresh started in `generation`; false when dropped as
  // stale (nothing written), true otherwise (also when the save failed and
  // the session was ended).
  bool applyRefreshedTokens(const std::string& token, const std::string& userId,
                            const std::optional<std::string>& refreshToken,
                            std::int64_t generation);
  // Ends the session locally at once; revokes its tokens in the background.
  void signOut();
  // Ends the session locally without contacting the service.
  void clearAuthData();
  // Announces a change.
  void notifyChange();
  // Asks the service whether the stored token is valid; `completion`
  // (optional) gets the answer, false on any failure.
  void validateToken(std::function<void(bool)> completion = nullptr);

  // --- Browser sign-in (main thread) --------------------------------------
  // Starts a new pending sign-in; returns the sign-in page (or, with
  // `registerAccount`, the registration page), or nothing when {web} is not
  // a usable address.
  std::optional<std::string> beginSignIn(bool registerAccount, bool switchAccount);
  // Begins a sign-in on the desktop sign-in page and opens it in the
  // browser; `notOpened` gets the page when the browser did not open it.
  void initiateSignIn(Required<std::function<void(const std::string& page)>> notOpened);
  PendingSignInCheck consumePendingSignIn(const std::optional<std::string>& state);
  const std::optional<PendingSignIn>& pendingSignIn() const;
  // Setting nothing cancels the pending sign-in.
  void setPendingSignIn(std::optional<PendingSignIn> pending);

  // --- Device name --------------------------------------------------------
  // "<full name>'s <model name>", sent with the sign-in and every refresh.
  std::string deviceName() const;
  std::string deviceModelName() const;
  // The model name of a model identifier (see the .cpp for the rules).
  static std::string modelName(std::string_view identifier);
  // Text up to the first NUL of `bytes`, invalid UTF-8 repaired (U+FFFD);
  // empty when there is no NUL.
  static std::string decodeCString(std::string_view bytes);

  // Fired by `notifyChange` before the notification is posted.
  Signal<> objectWillChange;

 private:
  AuthServiceEndpoints* endpoints() const;
  std::optional<std::string> loadQuietly(const char* key) const;
  // The sign-in's token check: undoes the sign-in of `generation` when the
  // service says the token is not valid.
  void validateAfterSignIn(std::int64_t generation);

  Dependencies deps_;
  mutable std::recursive_mutex sessionLock_;
  std::int64_t generation_ = 0;                 // guarded by sessionLock_
  std::optional<PendingSignIn> pendingSignIn_;  // main thread only
};

}  // namespace quendix
