#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/AuthService.h"
#include "account/SignInFlow.h"
#include "design/panels/DSStandardWindow.h"
#include "foundation/Published.h"
#include "foundation/Subscription.h"

namespace quendix {

// The sign-in window: a view of the sign-in flow and the network flag that
// keeps no sign-in state of its own. Its banner, its state and what its
// keys do are decided here; the widget draws `signInViewState`.

struct SignInBanner {
  enum class Kind { warning, error };
  Kind kind;
  std::string title;
  // Only a notice has a "Dismiss" button; the offline banner goes with the
  // network's return.
  bool dismissible;
  bool operator==(const SignInBanner&) const = default;
};

struct SignInViewState {
  std::optional<SignInBanner> banner;
  bool waiting = false;
  bool showsLongWaitCaption = false;
  // Under the waiting heading: what became of handing the page to the
  // browser. When none took it, copying the link is the way on.
  std::string waitingHint;
  bool offersCopyFirst = false;
  // The button Return presses.
  std::string defaultButton;
  bool operator==(const SignInViewState&) const = default;
};

inline constexpr const char* kSignInTitle = "Sign in to Quendix";
inline constexpr const char* kOfflineBanner = "You seem to be offline. Connect, then try again.";
inline constexpr const char* kLongWaitCaption =
    "Still waiting. If you’ve signed in, check the browser tab for an Open Quendix button.";

// A notice beats the offline banner; both give way to nothing else.
SignInViewState signInViewState(SignInFlow::Phase phase,
                                const std::optional<SignInFlow::Notice>& notice, bool isOnline,
                                bool isTakingLong, SignInFlow::HandOff handOff,
                                const std::string& webBase);

// "We opened <host>. If your browser asks to open Quendix, choose Open.";
// "Quendix" stands in for a web base without a host.
std::string signInWaitingHint(const std::string& webBase);

// The window's actions over the flow. Main thread only.
class SignInWindowModel {
 public:
  struct Ports {
    // Closes the window as its close button would.
    std::function<void()> closeWindow;
  };

  SignInWindowModel(SignInFlow& flow, AuthService& auth, Published<bool>& isOnline, Ports ports,
                    std::string webBase);

  SignInViewState state() const;
  // Calls `changed` after every change of what the window shows.
  [[nodiscard]] std::vector<Subscription> observe(std::function<void()> changed);

  // "Sign in with browser", or "Create an account" with `registerAccount`.
  void signIn(bool registerAccount);
  // Reopens the page already waited on; no new pending sign-in.
  void openBrowserAgain();
  // Stops waiting; the window stays, idle.
  void cancel();
  // Idle: closes the window. Waiting: cancels.
  void escape();
  void dismissNotice();

  SignInFlow& flow() { return flow_; }

 private:
  SignInFlow& flow_;
  AuthService& auth_;
  Published<bool>& isOnline_;
  Ports ports_;
  const std::string webBase_;
};

// The window's owner: made once, the window on the first show and only
// hidden when closed (a sign-in in progress keeps waiting). Main thread
// only.
class SignInWindowController {
 public:
  struct Dependencies {
    // Makes the window (not shown) with its content; called once.
    std::function<std::shared_ptr<design::DSStandardWindow>()> makeWindow;
    // Brings the program forward, ignoring other programs.
    std::function<void()> activateApplication;
  };

  explicit SignInWindowController(Dependencies dependencies);

  void show();
  // As if its close button were clicked.
  void closeWindow();
  bool isVisible() const;
  design::DSStandardWindow* window() const { return window_.get(); }

 private:
  Dependencies dependencies_;
  std::shared_ptr<design::DSStandardWindow> window_;
};

}  // namespace quendix
