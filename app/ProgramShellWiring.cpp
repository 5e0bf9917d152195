#include "ProgramShellWiring.h"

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

AppStateModel::Services engineAppStateServices(ShortcutManager* shortcuts,
                                               RecentRecordingsStore& recents,
                                               std::shared_ptr<PendingUploadStore> store,
                                               std::shared_ptr<UploadCardController> cards) {
  AppStateModel::Services s;
  s.isSignedIn = [] { return AuthService::shared().isSignedIn(); };
  s.userId = [] { return AuthService::shared().userId(); };
  s.accountEmail = [] { return WorkspaceTargetStore::shared().accountEmail(); };
  s.hasAgreedToRecording = [](const std::optional<std::string>& userId) {
    return RecordingConsentStore::shared().hasAgreed(userId);
  };
  s.hasRequiredPermissions = [] { return PermissionsManager::shared().hasRequiredPermissions(); };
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
  s.notifications = &NotificationCenter::defaultCenter();
  s.live = &RecordingSessionCenter::shared().live;
  auto& permissions = PermissionsManager::shared();
  s.requiredPermissionFlags = {&permissions.isAccessibilityPermissionGranted,
                               &permissions.isScreenRecordingPermissionGranted,
                               &permissions.isInputMonitoringPermissionGranted};
  return s;
}

UrlSchemeHandler::Actions engineUrlSchemeActions(
    Alert& alert, std::function<void()> openLauncher,
    Required<std::function<void(const std::string& link)>> browserNotOpened) {
  return {
      .isSignedIn = [] { return AuthService::shared().isSignedIn(); },
      .userId = [] { return AuthService::shared().userId(); },
      .accountEmail = [] { return WorkspaceTargetStore::shared().accountEmail(); },
      .confirmDifferentAccount =
          [&alert](const std::optional<std::string>& email) {
            return confirmDifferentAccount(alert, email);
          },
      .signOut = [] { AuthService::shared().signOut(); },
      .initiateSignIn =
          [notOpened = browserNotOpened.get()] { AuthService::shared().initiateSignIn(notOpened); },
      .acceptHandOff =
          [](const std::optional<std::string>& teamId, const std::optional<std::string>& projectId,
             const std::optional<std::string>& userId) {
            WorkspaceTargetStore::shared().acceptHandOff(teamId, projectId, userId);
          },
      .openLauncher = std::move(openLauncher),
      .handleSignInCallback =
          [](const std::string& url) { return SignInFlow::shared().handleCallback(url); }};
}

}  // namespace quendix
