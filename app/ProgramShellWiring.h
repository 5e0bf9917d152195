#pragma once

#include <functional>
#include <memory>

#include "shell/AppStateModel.h"
#include "shell/UrlSchemeHandler.h"

namespace quendix::app {
class ProgramAccount;
class ProgramSession;
}  // namespace quendix::app

namespace quendix {

class Alert;
class NotificationCenter;
class PendingUploadStore;
class RecentRecordingsStore;
class ShortcutManager;
class UploadCardController;

// The shell core's ports over the program's own engine objects (the
// sign-in service, workspace and consent stores of `account`, the
// program's `notifications`, its pending-upload `store` and upload `cards`,
// and the permission checker and session centre of `session`). What the
// engine does not offer yet stays empty for the caller to fill: the update
// gate of the state model. `session`, `account`, `notifications`,
// `shortcuts`, when given, and `recents` must outlive the model.
// Main thread only.
AppStateModel::Services engineAppStateServices(app::ProgramSession& session,
                                               app::ProgramAccount& account,
                                               NotificationCenter& notifications,
                                               ShortcutManager* shortcuts,
                                               RecentRecordingsStore& recents,
                                               std::shared_ptr<PendingUploadStore> store,
                                               std::shared_ptr<UploadCardController> cards);

// `openLauncher` shows the launcher; `alert` asks about another account's
// link.
// `browserNotOpened` says which page a sign-in could not open.
UrlSchemeHandler::Actions engineUrlSchemeActions(
    app::ProgramAccount& account, Alert& alert, std::function<void()> openLauncher,
    Required<std::function<void(const std::string& link)>> browserNotOpened);

}  // namespace quendix
