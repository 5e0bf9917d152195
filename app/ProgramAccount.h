#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/APIEnvironment.h"
#include "foundation/Required.h"

namespace quendix {
class AppShellServices;
class AuthAPIService;
class AuthService;
class CredentialStore;
class KeychainService;
class LogUploadAPIService;
class NetworkPathMonitor;
class NetworkStatus;
class NotificationCenter;
class RecordingConsentStore;
class SignInFlow;
class SystemInfo;
class UrlOpener;
class UserAPIService;
class UserDefaults;
class WorkspaceAPIService;
class WorkspaceTargetStore;
}  // namespace quendix

namespace quendix::app {

// The program's account and the service it talks to: the credentials, the
// signed-in session and its browser sign-in, the API environment and its
// endpoints, the workspace target, the recording agreement, the problem
// reports and the online flag. Each is made once, here, over the machine
// the program was given, and handed to its users; none is reachable
// otherwise. They reach each other through this object at the moment of
// use (the session needs its endpoints, which are built over the session),
// so the order of first use does not matter.
//
// Made on the main thread before anything that reaches it, and outlives
// every user the program makes.
class ProgramAccount {
 public:
  struct Machine {
    Required<std::shared_ptr<CredentialStore>> credentials;
    // The user's and the machine's names, for the sign-in.
    Required<std::shared_ptr<SystemInfo>> systemInfo;
    // The desktop's opener: the browser's sign-in.
    Required<std::shared_ptr<UrlOpener>> urls;
    // The session's user, the workspace and the recording agreement.
    UserDefaults& defaults;
    // Where the session, the workspace and the agreement say they changed.
    NotificationCenter& notifications;
    // Makes the HTTP sessions of every call.
    Required<APIEnvironment::SessionFactory> http;
    // A new watcher of the machine's network path for each reader: the
    // online flag and the HTTP sessions.
    Required<std::function<std::unique_ptr<NetworkPathMonitor>()>> networkPaths;
    // What the HTTP layer tells the shell (an ended session, a required
    // update).
    Required<std::shared_ptr<AppShellServices>> shell;
  };

  explicit ProgramAccount(Machine machine);
  ~ProgramAccount();
  ProgramAccount(const ProgramAccount&) = delete;
  ProgramAccount& operator=(const ProgramAccount&) = delete;

  const std::shared_ptr<APIEnvironment>& api() const { return api_; }
  const std::string& webBase() const { return api_->webBase(); }
  NetworkStatus& network() const { return *network_; }
  KeychainService& keychain() const { return *keychain_; }
  AuthService& auth() const { return *auth_; }
  AuthAPIService& authEndpoints() const { return *authEndpoints_; }
  WorkspaceAPIService& workspaceEndpoints() const { return *workspaceEndpoints_; }
  UserAPIService& users() const { return *users_; }
  WorkspaceTargetStore& workspaces() const { return *workspaces_; }
  RecordingConsentStore& consent() const { return *consent_; }
  SignInFlow& signIn() const { return *signIn_; }
  const LogUploadAPIService& problemReports() const { return *problemReports_; }

  // The API environment's settings the program left unset (none when all
  // are wired).
  const std::vector<std::string>& apiSettingsMissing() const { return apiSettingsMissing_; }

 private:
  std::unique_ptr<NetworkStatus> network_;
  std::unique_ptr<KeychainService> keychain_;
  std::unique_ptr<AuthService> auth_;
  std::shared_ptr<APIEnvironment> api_;
  std::unique_ptr<AuthAPIService> authEndpoints_;
  std::unique_ptr<WorkspaceAPIService> workspaceEndpoints_;
  std::unique_ptr<UserAPIService> users_;
  std::shared_ptr<WorkspaceTargetStore> workspaces_;
  std::shared_ptr<RecordingConsentStore> consent_;
  std::unique_ptr<SignInFlow> signIn_;
  std::unique_ptr<LogUploadAPIService> problemReports_;
  std::vector<std::string> apiSettingsMissing_;
};

}  // namespace quendix::app
