#include "settings/PaneDefaults.h"

#include <algorithm>

#include "foundation/UserDefaults.h"

namespace quendix::settings {

bool storedSwitch(const UserDefaults& defaults, const std::string& key, bool fallback) {
  if (auto value = defaults.object(key)) {
    if (auto b = value->asBool()) return *b;
  }
  return fallback;
}

Subscription observeKeys(UserDefaults& defaults, std::vector<std::string> keys,
                         std::function<void()> changed) {
  return defaults.changed.connect(
      [keys = std::move(keys), changed = std::move(changed)](const std::string& key) {
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) changed();
      });
}

}  // namespace quendix::settings
