#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/AlertPresenter.h"

namespace quendix {

// A modal alert with any number of buttons, each with an optional action.
//
//   Alert alert(presenter);
//   int response = alert.show("Different Quendix account", message, AlertStyle::warning,
//                             {{"Sign in", [&] { … }}, {"Cancel", nullptr}});
class Alert {
 public:
  struct AlertButton {
    std::string title;
    std::function<void()> action;
  };

  explicit Alert(AlertPresenter& presenter) : presenter_(presenter) {}

  // Shows the alert application-modally and runs the chosen button's action;
  // returns the response (1000 + the button's index). With no buttons it
  // shows one "OK". A response outside the list runs nothing. May be called
  // from any thread: off the main thread it waits for the main queue, so it
  // must never run in a job the main thread waits for.
  int show(const std::string& title, const std::string& message, AlertStyle style,
           std::vector<AlertButton> buttons, bool showsHelp = false,
           const std::optional<std::string>& helpAnchor = std::nullopt);

 private:
  AlertPresenter& presenter_;
};

}  // namespace quendix
