#pragma once

#include <optional>
#include <string>

namespace quendix {

class Alert;

// The answer to a recording link that came from another account.
enum class DifferentAccountChoice { switchToBrowserAccount = 0, keepAppAccount = 1, cancel = 2 };

// Asks, in a modal alert, whether to sign in with the browser's account, to
// keep recording with this app's account (`appEmail`, when known), or to
// cancel. Closing the alert cancels. Blocks until the user answers.
DifferentAccountChoice confirmDifferentAccount(Alert& alert,
                                               const std::optional<std::string>& appEmail);

}  // namespace quendix
