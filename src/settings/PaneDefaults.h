#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/Subscription.h"

namespace quendix {
class UserDefaults;
}

namespace quendix::settings {

// A pane's switch stored under `key`: `fallback` while nothing, or
// something other than a switch, is stored there.
bool storedSwitch(const UserDefaults& defaults, const std::string& key, bool fallback);

// Calls `changed` after each change of one of `keys`, on the changing
// thread, until the subscription ends.
Subscription observeKeys(UserDefaults& defaults, std::vector<std::string> keys,
                         std::function<void()> changed);

}  // namespace quendix::settings
