#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendix {

// The response of an alert button: 1000 for the first, 1001 for the second…
inline constexpr int kAlertFirstButtonResponse = 1000;
// An alert that ended without a button (stopped from outside, or closed when
// it names no cancel button).
inline constexpr int kAlertStoppedResponse = -1000;

enum class AlertStyle { informational, warning, critical };

// What an alert shows. The presenter keeps to it exactly: Return chooses
// `defaultButton`; Escape and closing the window choose `cancelButton`, or
// end with `kAlertStoppedResponse` when there is none.
struct AlertRequest {
  std::string title;
  std::string message;
  AlertStyle style = AlertStyle::warning;
  std::vector<std::string> buttons;
  int defaultButton = 0;
  std::optional<int> cancelButton;
  std::optional<int> destructiveButton;
  bool showsHelp = false;
  std::optional<std::string> helpAnchor;
  bool operator==(const AlertRequest&) const = default;
};

// A window an alert may attach to as a sheet, as the toolkit layer hands it
// out (the Qt backend passes a QWidget*); never dereferenced by the core.
using AlertWindow = const void*;

// Shows alerts; the toolkit's side of the shell's confirmations. Every call
// is made on the main thread.
class AlertPresenter {
 public:
  using Completion = std::function<void(int response)>;
  virtual ~AlertPresenter() = default;

  // Brings the program to the front.
  virtual void activate() = 0;
  // Application-modal: returns the response once the user answered.
  virtual int runModal(const AlertRequest& request) = 0;
  virtual bool isWindowVisible(AlertWindow window) const = 0;
  // Window-modal on `window`; `done` runs once, on the main thread, later.
  virtual void beginSheet(const AlertRequest& request, AlertWindow window, Completion done) = 0;
  // A question above other windows that blocks nothing; `done` runs on the
  // main thread when a button is chosen and when the window closes (both may
  // come: the first answer counts).
  virtual void showQuestion(const AlertRequest& request, Completion done) = 0;
  // Brings the question shown last to the front as the key window.
  virtual void raiseQuestion() = 0;
};

}  // namespace quendix
