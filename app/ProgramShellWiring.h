#pragma once

#include <functional>
#include <memory>

#include "shell/AppStateModel.h"
#include "shell/UrlSchemeHandler.h"

namespace quendix {

class Alert;
class PendingUploadStore;
class RecentRecordingsStore;
class ShortcutManager;
class UploadCardController;

// The shell core's ports over the program's own engine objects (the shared
// sign-in service, workspace and consent stores, permission checker,
// session centre, and the program's pending-upload `store` and upload
// `cards`). What the engine does not offer yet stays empty for the caller
// to fill: the update gate of the state model. `shortcuts`, when given, and
// `recents` must outlive the model.
// Main thread only; the engine objects are created on first use.
AppStateModel::Services engineAppStateServices(ShortcutManager* shortcuts,
                                               RecentRecordingsStore& recents,
                                               std::shared_ptr<PendingUploadStore> store,
                                               std::shared_ptr<UploadCardController> cards);

// `openLauncher` shows the launcher; `alert` asks about another account's
// link.
// `browserNotOpened` says which page a sign-in could not open.
UrlSchemeHandler::Actions engineUrlSchemeActions(
    Alert& alert, std::function<void()> openLauncher,
    Required<std::function<void(const std::string& link)>> browserNotOpened);

}  // namespace quendix
