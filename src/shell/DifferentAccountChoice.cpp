#include "shell/DifferentAccountChoice.h"

#include "shell/Alert.h"

namespace quendix {

DifferentAccountChoice confirmDifferentAccount(Alert& alert,
                                               const std::optional<std::string>& appEmail) {
  auto choice = DifferentAccountChoice::cancel;
  const bool known = appEmail.has_value() && !appEmail->empty();
  const std::string message =
      known ? "The browser is signed in to a different Quendix account than this app. This app is "
              "signed in as " +
                  *appEmail + "; recordings made here go to that account."
            : "The browser is signed in to a different Quendix account than this app. Recordings "
              "made here go to this app’s account.";
  const std::string keep =
      known ? "Keep recording as " + *appEmail : "Keep recording with this account";
  alert.show("Different Quendix account", message, AlertStyle::warning,
             {{"Sign in with the browser’s account",
               [&] { choice = DifferentAccountChoice::switchToBrowserAccount; }},
              {keep, [&] { choice = DifferentAccountChoice::keepAppAccount; }},
              {"Cancel", [&] { choice = DifferentAccountChoice::cancel; }}});
  return choice;
}

}  // namespace quendix
