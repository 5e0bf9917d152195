#pragma once

#include <functional>

#include "shell/AppStateModel.h"
#include "shell/UrlSchemeHandler.h"

namespace quendix::app {
class ProgramSession;
}  // namespace quendix::app

namespace quendix {

class Alert;
class RecentRecordingsStore;
class ShortcutManager;

// The shell core's ports over the program's own engine objects (the shared
// sign-in service, workspace and consent stores, pending-upload store and
// upload cards, and the permission checker and session centre of
// `session`). What the engine does not offer yet stays empty for the caller
// to fill: the update gate of the state model. `session`, `shortcuts`, when
// given, and `recents` must outlive the model.
// Main thread only; the engine objects are created on first use.
AppStateModel::Services engineAppStateServices(app::ProgramSession& session,
                                               ShortcutManager* shortcuts,
                                               RecentRecordingsStore& recents);

// `openLauncher` shows the launcher; `alert` asks about another account's
// link.
// `browserNotOpened` says which page a sign-in could not open.
UrlSchemeHandler::Actions engineUrlSchemeActions(
    Alert& alert, std::function<void()> openLauncher,
    Required<std::function<void(const std::string& link)>> browserNotOpened);

}  // namespace quendix
