// The program's single instances of the account engine and how they find
// each other. Each is made on first use, over the machine the program
// installed; references between them are resolved at the moment of use, so
// the order of first use does not matter.

#include <optional>
#include <stdexcept>

#include "account/AccountMachine.h"
#include "account/AuthAPIService.h"
#include "account/AuthAccountServices.h"
#include "account/AuthService.h"
#include "account/KeychainService.h"
#include "account/RecordingConsentStore.h"
#include "account/SignInFlow.h"
#include "account/UserAPIService.h"
#include "account/WorkspaceAPIService.h"
#include "account/WorkspaceTargetStore.h"
#include "api/AppLanguage.h"
#include "foundation/LockedValue.h"
#include "foundation/NeverDestroyed.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/system_info/SystemInfo.h"
#include "platform/system_info/UrlOpener.h"

namespace quendix {

namespace {

LockedValue<std::optional<AccountMachine>>& installedMachine() {
  static NeverDestroyed<LockedValue<std::optional<AccountMachine>>> machine;
  return *machine;
}

}  // namespace

void AccountMachine::install(AccountMachine machine) {
  installedMachine().set(std::move(machine));
}

AccountMachine AccountMachine::installed() {
  auto machine = installedMachine().get();
  if (!machine)
    throw std::logic_error("the account's machine is used before the program installed it");
  return *machine;
}

KeychainService& KeychainService::shared() {
  static NeverDestroyed<KeychainService> instance(AccountMachine::installed().credentials.get());
  return *instance;
}

AuthService& AuthService::shared() {
  static NeverDestroyed<AuthService> instance([] {
    Dependencies deps;
    deps.keychain = &KeychainService::shared();
    deps.defaults = AccountMachine::installed().defaults.get();
    deps.notifications = &NotificationCenter::defaultCenter();
    deps.endpoints = []() -> AuthServiceEndpoints* { return &AuthAPIService::shared(); };
    deps.resetWorkspace = [] { WorkspaceTargetStore::shared().reset(); };
    deps.markSessionEnded = [] {
      if (auto* shell = APIEnvironment::shared()->shell()) shell->markSessionEnded();
    };
    const auto machine = AccountMachine::installed();
    deps.systemInfo = machine.systemInfo.get();
    deps.urlOpener = machine.urls.get();
    deps.webBase = machine.webBase;
    deps.serverLocaleCode = [] { return AppLanguage::serverLocaleCode(); };
    return deps;
  }());
  return *instance;
}

AuthAPIService& AuthAPIService::shared() {
  static NeverDestroyed<AuthAPIService> instance(AuthService::shared(), KeychainService::shared(),
                                                 APIEnvironment::shared());
  return *instance;
}

std::shared_ptr<AuthAccountServices> AuthAccountServices::make() {
  return std::make_shared<AuthAccountServices>(
      AuthService::shared(), KeychainService::shared(),
      []() -> AuthAPIService& { return AuthAPIService::shared(); });
}

WorkspaceAPIService& WorkspaceAPIService::shared() {
  static NeverDestroyed<WorkspaceAPIService> instance(AuthService::shared(),
                                                      APIEnvironment::shared());
  return *instance;
}

UserAPIService& UserAPIService::shared() {
  static NeverDestroyed<UserAPIService> instance(
      AuthService::shared(),
      [](std::optional<RecordingServerConsent> consent, const std::string& userId) {
        RecordingConsentStore::shared().applyServerConsent(consent, userId);
      },
      APIEnvironment::shared());
  return *instance;
}

WorkspaceTargetStore& WorkspaceTargetStore::shared() {
  static std::shared_ptr<WorkspaceTargetStore> instance = make({
      .auth = &AuthService::shared(),
      .workspaceEndpoints = []() -> WorkspaceEndpoints* { return &WorkspaceAPIService::shared(); },
      .userEndpoints = []() -> UserEndpoints* { return &UserAPIService::shared(); },
      .defaults = AccountMachine::installed().defaults.get(),
      .notifications = &NotificationCenter::defaultCenter(),
  });
  return *instance;
}

RecordingConsentStore& RecordingConsentStore::shared() {
  static std::shared_ptr<RecordingConsentStore> instance = make({
      .defaults = AccountMachine::installed().defaults.get(),
      .notifications = &NotificationCenter::defaultCenter(),
      .auth = &AuthService::shared(),
      .userEndpoints = []() -> UserEndpoints* { return &UserAPIService::shared(); },
  });
  return *instance;
}

SignInFlow& SignInFlow::shared() {
  static NeverDestroyed<SignInFlow> instance(
      AuthService::shared(),
      [] {
        Shell shell;
        shell.openURL = [urls = AccountMachine::installed().urls.get()](const std::string& url,
                                                                        UrlOpener::Done done) {
          urls->open(url, std::move(done));
        };
        return shell;
      }(),
      AccountMachine::installed().webBase);
  return *instance;
}

}  // namespace quendix
