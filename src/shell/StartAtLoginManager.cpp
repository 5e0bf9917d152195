#include "shell/StartAtLoginManager.h"

#include <exception>
#include <string>

#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"

namespace quendix {

StartAtLoginManager::StartAtLoginManager(UserDefaults& defaults, LoginItem& item)
    : defaults_(defaults), item_(item) {}

bool StartAtLoginManager::isEnabled() const {
  return item_.isEnabled();
}

void StartAtLoginManager::setEnabled(bool enabled) {
  defaults_.set(kStartAtLoginKey, enabled);
  const std::string verb = enabled ? "enable" : "disable";
  try {
    item_.setEnabled(enabled);
    Logger::info("Successfully " + verb + "d start at login using " +
                 std::string(item_.mechanism()));
  } catch (...) {
    Logger::error("Failed to " + verb +
                  " start at login: " + localizedDescription(std::current_exception()));
  }
}

}  // namespace quendix
