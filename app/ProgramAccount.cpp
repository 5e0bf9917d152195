#include "ProgramAccount.h"

#include "account/AuthAPIService.h"
#include "account/AuthAccountServices.h"
#include "account/AuthService.h"
#include "account/KeychainService.h"
#include "account/NetworkStatus.h"
#include "account/RecordingConsentStore.h"
#include "account/SignInFlow.h"
#include "account/UserAPIService.h"
#include "account/WorkspaceAPIService.h"
#include "account/WorkspaceTargetStore.h"
#include "api/AppLanguage.h"
#include "api/AppShellServices.h"
#include "foundation/NotificationCenter.h"
#include "logging/PortCheck.h"
#include "logging/problem_report/ProblemReportService.h"
#include "platform/http/PathConnectivityMonitor.h"
#include "platform/system_info/SystemInfo.h"
#include "platform/system_info/UrlOpener.h"

namespace quendix::app {

ProgramAccount::ProgramAccount(Machine machine)
    : network_(std::make_unique<NetworkStatus>(machine.networkPaths())),
      keychain_(std::make_unique<KeychainService>(machine.credentials.get())) {
  APIEnvironment::Settings settings{.makeSession = machine.http};
  settings.shell = machine.shell.get();
  settings.connectivity = std::make_shared<PathConnectivityMonitor>(machine.networkPaths());

  AuthService::Dependencies session;
  session.keychain = keychain_.get();
  session.defaults = &machine.defaults;
  session.notifications = &machine.notifications;
  session.endpoints = [this]() -> AuthServiceEndpoints* { return authEndpoints_.get(); };
  session.resetWorkspace = [this] { workspaces_->reset(); };
  session.markSessionEnded = [this] {
    if (auto* shell = api_->shell()) shell->markSessionEnded();
  };
  session.systemInfo = machine.systemInfo.get();
  session.urlOpener = machine.urls.get();
  session.webBase = settings.webBase;
  session.serverLocaleCode = [] { return AppLanguage::serverLocaleCode(); };
  auth_ = std::make_unique<AuthService>(std::move(session));

  settings.account = std::make_shared<AuthAccountServices>(
      *auth_, *keychain_, [this]() -> AuthAPIService& { return *authEndpoints_; });
  apiSettingsMissing_ =
      PortCheck().require(settings.account, "account").require(settings.shell, "shell").missing();
  api_ = std::make_shared<APIEnvironment>(std::move(settings));

  authEndpoints_ = std::make_unique<AuthAPIService>(*auth_, *keychain_, api_);
  workspaceEndpoints_ = std::make_unique<WorkspaceAPIService>(*auth_, api_);
  users_ = std::make_unique<UserAPIService>(
      *auth_,
      [this](std::optional<RecordingServerConsent> consent, const std::string& userId) {
        consent_->applyServerConsent(consent, userId);
      },
      api_);
  workspaces_ = WorkspaceTargetStore::make({
      .auth = auth_.get(),
      .workspaceEndpoints = [this]() -> WorkspaceEndpoints* { return workspaceEndpoints_.get(); },
      .userEndpoints = [this]() -> UserEndpoints* { return users_.get(); },
      .defaults = &machine.defaults,
      .notifications = &machine.notifications,
  });
  consent_ = RecordingConsentStore::make({
      .defaults = &machine.defaults,
      .notifications = &machine.notifications,
      .auth = auth_.get(),
      .userEndpoints = [this]() -> UserEndpoints* { return users_.get(); },
  });
  // The shell's hooks follow once the shell exists; until then the flow
  // opens its pages with the desktop's opener.
  SignInFlow::Shell bare;
  bare.openURL = [urls = machine.urls.get()](const std::string& url, UrlOpener::Done done) {
    urls->open(url, std::move(done));
  };
  signIn_ = std::make_unique<SignInFlow>(*auth_, std::move(bare), api_->webBase());
  problemReports_ = std::make_unique<LogUploadAPIService>(api_);
}

ProgramAccount::~ProgramAccount() = default;

}  // namespace quendix::app
