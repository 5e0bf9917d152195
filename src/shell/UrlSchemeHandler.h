#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Required.h"
#include "foundation/UrlComponents.h"
#include "shell/DifferentAccountChoice.h"

namespace quendix {

// Routes the program's own links. "quendix://new-recording" (or
// "new-screencast") never starts a recording: it hands the web page's
// choice of team, project and user to the workspace store for the next
// recording and opens the launcher, asking first when the link names
// another account than the one signed in here. "quendix://auth" (or
// "auth-callback") goes unchanged to the sign-in flow.
//
// Links come from outside: ids in them pass the id guard (a failing one
// counts as absent) and a whole link is never logged, since sign-in
// callbacks carry tokens.
//
// Main thread only.
class UrlSchemeHandler {
 public:
  struct Actions {
    Required<std::function<bool()>> isSignedIn;
    Required<std::function<std::optional<std::string>()>> userId;
    // The workspace store's account e-mail.
    Required<std::function<std::optional<std::string>()>> accountEmail;
    Required<std::function<DifferentAccountChoice(const std::optional<std::string>& appEmail)>>
        confirmDifferentAccount;
    Required<std::function<void()>> signOut;
    // Opens the browser for a new sign-in.
    Required<std::function<void()>> initiateSignIn;
    Required<std::function<void(const std::optional<std::string>& teamId,
                                const std::optional<std::string>& projectId,
                                const std::optional<std::string>& userId)>>
        acceptHandOff;
    // Called from the main queue, one turn later.
    Required<std::function<void()>> openLauncher;
    // The sign-in flow's answer for a callback link.
    Required<std::function<bool(const std::string& url)>> handleSignInCallback;
  };

  static constexpr const char* kScheme = "quendix";

  explicit UrlSchemeHandler(Actions actions) : actions_(std::move(actions)) {}

  // Every link in order, one refused link not stopping the others; true
  // only when all were handled (false for none).
  bool processURLs(const std::vector<std::string>& urls);
  bool processURL(const std::string& url);
  // Always true.
  bool handleNewRecording(const std::string& url);

  // The first item named `name`: its value when present and not empty,
  // otherwise none (a later item of the same name is not consulted).
  static std::optional<std::string> queryValue(const std::string& name,
                                               const UrlComponents& components);

 private:
  void openLauncherOnMain();

  Actions actions_;
};

}  // namespace quendix
