#include "shell/StartAtLoginManager.h"

#include <exception>
#include <string>

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "platform/login_item/linux/XdgAutostartLoginItem.h"
#include "platform/updates/linux/UpdateInstall.h"

namespace quendix {

StartAtLoginManager& StartAtLoginManager::shared() {
  // The entry names the program through the install's "current" link: an
  // update removes the folder of the version that wrote it.
  static XdgAutostartLoginItem item(
      files::configHome() / "autostart",
      stableProgramPath(std::filesystem::read_symlink("/proc/self/exe")));
  static StartAtLoginManager manager(UserDefaults::standard(), item);
  return manager;
}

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
