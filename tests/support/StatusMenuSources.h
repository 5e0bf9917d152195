#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/StatusBarMenuController.h"

namespace quendix::test {

// The status menu's sources of a program at rest: no hot keys, no update
// waiting, no upload running and the launcher hidden; the locales are the
// process's.
inline StatusBarMenuController::Sources restingStatusMenuSources() {
  return {.bindings = [] { return std::vector<ShortcutBinding>{}; },
          .updateReadyToRestart = [] { return false; },
          .runningUploadTimeLeft = []() -> std::optional<std::string> { return std::nullopt; },
          .isLauncherShown = [] { return false; }};
}

}  // namespace quendix::test
