#pragma once

#include <optional>
#include <string>

#include "foundation/Published.h"
#include "setup/SetupScreen.h"

namespace quendix::test {

// What a setup screen reads, published by the case, and the screen's
// sources over them; the actions are each case's own.
class SetupSourceValues {
 protected:
  setup::SetupScreen::Sources publishedSources() {
    setup::SetupScreen::Sources s;
    s.isSignedIn = &isSignedIn_;
    s.email = &email_;
    s.userId = &userId_;
    s.hasAgreed = &hasAgreed_;
    s.statuses = &statuses_;
    s.suggestsScreenRestart = &suggestsRestart_;
    s.isOnline = &isOnline_;
    s.target = &target_;
    s.webBase = "https://app.quendix.test";
    return s;
  }

  Published<bool> isSignedIn_{false};
  Published<std::optional<std::string>> email_;
  Published<std::optional<std::string>> userId_;
  Published<bool> hasAgreed_{false};
  Published<SetupPermissionsModel::Statuses> statuses_;
  Published<bool> suggestsRestart_{false};
  Published<bool> isOnline_{true};
  Published<std::optional<WorkspaceTargetStore::Target>> target_;
};

}  // namespace quendix::test
