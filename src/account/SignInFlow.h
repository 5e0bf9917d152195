#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/AuthService.h"
#include "foundation/Published.h"
#include "platform/system_info/UrlOpener.h"

namespace quendix {

// The state machine of the browser sign-in: opens the service's sign-in
// page, waits for the browser to hand the credentials back through a
// "quendix://auth" link, checks that link against the sign-in this program
// started, stores the session and tells the shell.
//
// Main thread only: every member, the published fields' notifications and
// both timers (60 s "taking long", 600 s expiry, on `Clock::current()`).
// The timers hold the flow weakly and do nothing once it is gone or has
// been reset. Nothing it logs carries the page's address beyond the web
// base, a token, a refresh token or the callback link.
class SignInFlow {
 public:
  enum class Phase { idle, waiting };
  enum class Origin { standalone, setup, settings };
  enum class Notice { expired, rejected, couldNotSave };
  // Whether the desktop took the page: the window says it opened the
  // browser only once it has, and offers the link when it could not.
  enum class HandOff { opening, opened, failed };

  // What the flow asks of the shell and its windows; every hook is called
  // on the main thread and may be left empty (`missing()` names those
  // left so).
  struct Shell {
    // Hands the page to the browser; `done` says whether the desktop took it.
    std::function<void(const std::string& url, UrlOpener::Done done)> openURL;
    // A spoken announcement at medium priority.
    std::function<void(const std::string& text)> announce;
    std::function<void(const std::string& text)> copyToPasteboard;
    // A neutral toast without an action.
    std::function<void(const std::string& title, const std::string& message)> showToast;
    std::function<bool()> isSignInWindowVisible;
    std::function<bool()> isSetupWindowVisible;
    // The shell's follow-up of a stored sign-in.
    std::function<void(Origin)> didSignIn;
    // Empties the recent recordings (after an account switch).
    std::function<void()> clearRecentRecordings;

    std::vector<std::string> missing() const;
  };

  // Seconds after `open` at which the flow says it takes long, and at which
  // it gives up (the pending sign-in expires at the same moment).
  static constexpr std::chrono::seconds kLongWait{60};
  static constexpr std::chrono::seconds kExpiry{600};

  SignInFlow(AuthService& auth, Shell shell, std::string webBase);
  ~SignInFlow();
  SignInFlow(const SignInFlow&) = delete;
  SignInFlow& operator=(const SignInFlow&) = delete;

  // The shell hooks are the program's, installed once its shell exists.
  void setShell(Shell shell);

  // The banner text of a notice.
  static std::string message(Notice notice);
  // What the window says under its waiting heading while the desktop has
  // not answered yet, and when it found no browser.
  static constexpr const char* kOpeningBrowserText = "Opening your browser\u2026";
  static constexpr const char* kNoBrowserText =
      "Your browser didn\u2019t open. Copy the sign-in link and paste it into the browser you use.";

  // Starts waiting for the browser on `url` (just obtained from
  // `AuthService::beginSignIn`); nothing happens without a URL.
  void open(const std::optional<std::string>& url, Origin origin, bool switchAccount);
  // Hands the page last opened to the browser again while waiting.
  void openAgain();
  // Handles a "quendix://auth" (or "auth-callback") link; true only when a
  // session was stored. A value that is not UTF-8 counts as absent; a user
  // id that fails the id guard refuses the link.
  bool handleCallback(const std::string& callbackURL);
  // Stops waiting; the notice, origin and URL stay.
  void reset();
  // Copies the page last opened and shows a toast.
  void copyLink();
  // Waiting, or a sign-in or setup window is visible.
  bool isSignInOnScreen() const;

  bool isSwitchingAccount() const { return isSwitchingAccount_; }
  const std::optional<std::string>& url() const { return url_; }

  Published<Phase> phase{Phase::idle};
  Published<std::optional<Notice>> notice;
  Published<bool> isTakingLong{false};
  Published<Origin> origin{Origin::standalone};
  Published<HandOff> handOff{HandOff::opening};

 private:
  // The value of the first query item named `name`, when present, not
  // empty and valid UTF-8.
  static std::optional<std::string> queryValue(const std::string& url, const std::string& name);
  void scheduleTimers();
  void handToBrowser();

  AuthService& auth_;
  Shell shell_;
  const std::string webBase_;
  bool isSwitchingAccount_ = false;
  std::optional<std::string> url_;
  // Bumped by every open and reset: a timer of an earlier round is void.
  std::uint64_t timerRound_ = 0;
  // Bumped by every hand-off: only the last one's answer is shown.
  std::uint64_t handOffRound_ = 0;
  // Timers hold a weak reference to this; it dies with the flow.
  std::shared_ptr<SignInFlow*> self_;
};

}  // namespace quendix
