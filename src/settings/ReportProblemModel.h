#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "design/ToastCenter.h"
#include "foundation/Published.h"

namespace quendix {
class LogUploadAPIService;
class UserAPIService;
}  // namespace quendix

namespace quendix::settings {

// The "Report a problem" form of the Advanced pane: the description, the
// logs switch, the send and its outcome (a reference in a banner, or an
// error under the field). The state lives as long as the section; a new
// section starts empty.
//
//   ReportProblemModel form(services, /*isSignedIn=*/true, /*isOnline=*/true);
//   form.setText("It froze");
//   form.send();   // later, on main: the reference, or the error
//
// Main thread only. A send that ends after the form is gone does nothing.
class ReportProblemModel {
 public:
  struct State {
    bool isSignedIn = false;
    bool isOnline = false;
    std::string text;
    bool includeLogs = true;
    bool isSending = false;
    std::optional<std::string> reference;
    std::optional<std::string> error;
    bool showsIncluded = false;

    friend bool operator==(const State&, const State&) = default;
  };

  // What the section shows for a state.
  struct Presentation {
    bool sendEnabled;
    bool showsSpinner;
    // Under the send button's row: signed out first, then offline.
    std::optional<std::string> footerCaption;
    // Under the field, in the danger colour; the field's frame is invalid.
    std::optional<std::string> errorCaption;
    std::string includedText;
    std::optional<std::string> bannerTitle;
  };
  static Presentation present(const State& state);
  // Only blanks and newlines count as nothing to send.
  static bool hasDescription(const std::string& text);

  struct Services {
    // On a task thread; throw on failure.
    std::function<std::string()> currentTeamId;
    std::function<std::string(const std::string& teamId, const std::string& description,
                              bool includeLogs)>
        sendProblemReport;
    // On main.
    std::function<void(design::ToastKind kind, const std::string& title)> showToast;
    std::function<void(const std::string& text)> copyToPasteboard;
  };

  // The current team of the account's `users` and the problem reports of
  // `reports`, both the program's and outliving the form; toasts and the
  // pasteboard are the caller's.
  static Services standardServices(
      UserAPIService& users, const LogUploadAPIService& reports,
      std::function<void(design::ToastKind, const std::string&)> showToast,
      std::function<void(const std::string&)> copyToPasteboard);

  ReportProblemModel(Services services, bool isSignedIn, bool isOnline);
  ~ReportProblemModel();

  Published<State> state;

  void setSignedIn(bool signedIn);
  void setOnline(bool online);
  void setText(std::string text);
  void setIncludeLogs(bool include);
  void setShowsIncluded(bool shows);

  // Clears the outcome, takes the description untrimmed and the logs flag,
  // then asks for the team and sends on a task; the result comes back on
  // main. Does nothing while the button would be disabled.
  void send();
  void finishSent(const std::string& reference);
  void finishFailed();
  // The bare reference (no full stop) onto the pasteboard, and a toast.
  void copyReference(const std::string& reference);

 private:
  template <typename F>
  void update(F&& change);

  Services services_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace quendix::settings
