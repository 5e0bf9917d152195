#include "ProgramShellWiring.h"

#include "ProgramAccount.h"
#include "ProgramSession.h"
#include "account/AuthService.h"
#include "account/RecordingConsentStore.h"
#include "account/SignInFlow.h"
#include "account/WorkspaceTargetStore.h"
#include "foundation/NotificationCenter.h"
#include "permissions/PermissionsManager.h"
#include "shell/Alert.h"
#include "shell/RecentRecordingsStore.h"
#include "shell/ShortcutManager.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix {

AppStateModel::Services engineAppStateServices(app::ProgramSession& session,
                                               app::ProgramAccount& account,
                                               NotificationCenter& notifications,
                                               ShortcutManager* shortcuts,
                                               RecentRecordingsStore& recents,
                                               std::shared_ptr<PendingUploadStore> store,
                                               std::shared_ptr<UploadCardController> cards) {
  auto& permissions = session.permissions;
  AppStateModel::Services s;
  s.isSignedIn = [&auth = account.auth()] { return auth.isSignedIn(); };
  s.userId = [&auth = account.auth()] { return auth.userId(); };
  s.accountEmail = [&workspaces = account.workspaces()] { return workspaces.accountEmail(); };
  s.hasAgreedToRecording = [&consent =
                                account.consent()](const std::optional<std::string>& userId) {
    return consent.hasAgreed(userId);
  };
  s.hasRequiredPermissions = [&permissions] { return permissions.hasRequiredPermissions(); };
  s.runningUploadId = [cards]() -> std::optional<std::string> {
    for (const auto& job : cards->jobs())
      if (job->isRunning()) return job->id();
    return std::nullopt;
  };
  s.activeUploadState = [store] { return store->activeUploadState(); };
  s.pendingEntries = [store] { return store->allEntries(); };
  s.recentItems = [&recents] { return recents.items(); };
  if (shortcuts != nullptr)
    s.setRecordingShortcutsActive = [shortcuts](bool active) {
      shortcuts->setRecordingShortcutsActive(active);
    };
  s.notifications = &notifications;
  s.live = &session.sessions->live;
  s.requiredPermissionFlags = {&permissions.isAccessibilityPermissionGranted,
                               &permissions.isScreenRecordingPermissionGranted,
                               &permissions.isInputMonitoringPermissionGranted};
  return s;
}

UrlSchemeHandler::Actions engineUrlSchemeActions(
    app::ProgramAccount& account, Alert& alert, std::function<void()> openLauncher,
    Required<std::function<void(const std::string& link)>> browserNotOpened) {
  auto& auth = account.auth();
  auto& workspaces = account.workspaces();
  return {.isSignedIn = [&auth] { return auth.isSignedIn(); },
          .userId = [&auth] { return auth.userId(); },
          .accountEmail = [&workspaces] { return workspaces.accountEmail(); },
          .confirmDifferentAccount =
              [&alert](const std::optional<std::string>& email) {
                return confirmDifferentAccount(alert, email);
              },
          .signOut = [&auth] { auth.signOut(); },
          .initiateSignIn = [&auth, notOpened =
                                        browserNotOpened.get()] { auth.initiateSignIn(notOpened); },
          .acceptHandOff =
              [&workspaces](const std::optional<std::string>& teamId,
                            const std::optional<std::string>& projectId,
                            const std::optional<std::string>& userId) {
                workspaces.acceptHandOff(teamId, projectId, userId);
              },
          .openLauncher = std::move(openLauncher),
          .handleSignInCallback = [&flow = account.signIn()](
                                      const std::string& url) { return flow.handleCallback(url); }};
}

}  // namespace quendix
