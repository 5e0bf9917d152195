#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "account/AuthAPIService.h"
#include "account/AuthAccountServices.h"
#include "account/AuthService.h"
#include "account/KeychainService.h"
#include "account/RecordingConsentStore.h"
#include "account/SignInFlow.h"
#include "account/UserAPIService.h"
#include "account/WorkspaceAPIService.h"
#include "account/WorkspaceTargetStore.h"
#include "api/APIEnvironment.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "local_service/LocalService.h"
#include "local_service/account/AccountEndpoints.h"
#include "platform/credentials/fake/InMemoryCredentialStore.h"
#include "platform/credentials/linux/SecretServiceCredentialStore.h"
#include "platform/system_info/fake/FakeSystemInfo.h"
#include "support/LogCapture.h"

namespace quendix::test {
namespace {

bool haveSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && *address != '\0';
}

// The credentials of a session in the desktop keyring: every operation of
// the credential keeper, through libsecret, in the keyring's in-memory
// collection.
TEST(KeychainOverSecretService, CredentialsRoundTrip) {
  if (!haveSessionBus()) GTEST_SKIP() << "no session bus: run under scripts/with-test-env.sh";
  LogCapture logs;
  auto store = std::make_shared<SecretServiceCredentialStore>(
      SecretServiceCredentialStore::Settings{"session"});
  KeychainService keychain(store, "com.quendix.recorder.test-" + std::to_string(::getpid()));

  keychain.saveString("access \xE2\x9C\x93", KeychainService::kAccessTokenKey);
  keychain.saveString("", KeychainService::kUserEmailKey);
  keychain.saveString("replaced", KeychainService::kAccessTokenKey);
  EXPECT_EQ(keychain.loadString(KeychainService::kAccessTokenKey), "replaced");
  EXPECT_EQ(keychain.loadString(KeychainService::kUserEmailKey), "");
  try {
    keychain.loadString(KeychainService::kRefreshTokenKey);
    FAIL() << "expected itemNotFound";
  } catch (const KeychainService::KeychainError& e) {
    EXPECT_EQ(e.kind(), KeychainService::KeychainError::Kind::itemNotFound);
  }
  keychain.deleteItem(KeychainService::kRefreshTokenKey);  // missing: fine
  keychain.clearAllSecrets();
  EXPECT_THROW(keychain.loadString(KeychainService::kAccessTokenKey),
               KeychainService::KeychainError);
  EXPECT_EQ(logs.count("Failed to delete"), 0u);
}

// A headless keyring has no default collection: a sign-in cannot be saved,
// and nothing is written anywhere else.
TEST(KeychainOverSecretService, SignInWithoutACollectionIsNotSaved) {
  if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
  LogCapture logs;
  MainLoop loop;
  auto store = std::make_shared<SecretServiceCredentialStore>(
      SecretServiceCredentialStore::Settings{"quendix-missing-collection"});
  KeychainService keychain(store, "com.quendix.recorder.test-missing");
  auto defaults = UserDefaults::inMemory();
  NotificationCenter notifications;
  AuthService::Dependencies deps;
  deps.keychain = &keychain;
  deps.defaults = defaults.get();
  deps.notifications = &notifications;
  AuthService auth(std::move(deps));
  EXPECT_FALSE(auth.signIn("t", "u", std::nullopt, std::nullopt));
  EXPECT_FALSE(auth.isSignedIn());
  EXPECT_EQ(logs.count("Failed to store authentication tokens: unexpectedStatus(-25291)"), 1u);
}

// The whole account road against the local service: browser sign-in page,
// hand-back, token check, workspaces, switch, agreement, an expired access
// token refreshed once, and sign-out.
class AccountAgainstLocalService : public ::testing::Test {
 protected:
  AccountAgainstLocalService() {
    APIEnvironment::Settings settings{.makeSession = &HttpSession::makeSystemSession};
    settings.apiBase = service_.apiBase();
    settings.webBase = service_.baseURL();
    settings.account = std::make_shared<AuthAccountServices>(
        auth_, keychain_, [this]() -> AuthAPIService& { return *authAPI_; });
    settings.preferredLocalizations = [] { return std::vector<std::string>{"en"}; };
    environment_ = std::make_shared<APIEnvironment>(std::move(settings));
    authAPI_ = std::make_unique<AuthAPIService>(auth_, keychain_, environment_);
    workspaceAPI_ = std::make_unique<WorkspaceAPIService>(auth_, environment_);
    userAPI_ = std::make_unique<UserAPIService>(
        auth_,
        [this](std::optional<RecordingServerConsent> c, const std::string& id) {
          consent_->applyServerConsent(c, id);
        },
        environment_);
    store_ = WorkspaceTargetStore::make(
        {.auth = &auth_,
         .workspaceEndpoints = [this]() -> WorkspaceEndpoints* { return workspaceAPI_.get(); },
         .userEndpoints = [this]() -> UserEndpoints* { return userAPI_.get(); },
         .defaults = defaults_.get(),
         .notifications = &notifications_});
    consent_ = RecordingConsentStore::make(
        {.defaults = defaults_.get(),
         .notifications = &notifications_,
         .auth = &auth_,
         .userEndpoints = [this]() -> UserEndpoints* { return userAPI_.get(); }});
  }
  ~AccountAgainstLocalService() override {
    // The API core's sign-out guard resets itself 10 s after a refused
    // session and holds the environment (and its open connections to the
    // service) until then: let that time pass before the service stops.
    loop_.runPending();
    clock_.advance(std::chrono::seconds(11));
    loop_.runPending();
  }

  AuthService::Dependencies authDependencies() {
    AuthService::Dependencies deps;
    deps.keychain = &keychain_;
    deps.defaults = defaults_.get();
    deps.notifications = &notifications_;
    deps.endpoints = [this]() -> AuthServiceEndpoints* { return authAPI_.get(); };
    deps.resetWorkspace = [this] {
      if (store_) store_->reset();
    };
    deps.markSessionEnded = [this] { ++sessionEnded_; };
    deps.systemInfo = std::make_shared<FakeSystemInfo>("Test Person", std::string("XPS 13"));
    deps.webBase = service_.baseURL();
    return deps;
  }

  // Adds the account endpoints and starts serving, before anything reads
  // the service's address.
  std::shared_ptr<local_service::AccountDirectory> startService() {
    auto module = std::make_unique<local_service::AccountEndpoints>();
    auto directory = module->directory();
    service_.addModule(std::move(module));
    service_.start();
    return directory;
  }

  // The page the browser would show, and the link it hands back.
  std::string fetchCallback(const std::string& page) {
    std::optional<std::string> callback;
    bool done = false;
    environment_->plainSession().send(
        HttpRequest{HttpMethod::get, page, {}, {}}, [&](HttpResponseRecord record) {
          if (record.response) {
            callback = record.response->headers.value("X-Quendix-Callback");
          }
          done = true;
        });
    EXPECT_TRUE(loop_.runUntil([&] { return done; }));
    return callback.value_or("");
  }
  template <typename T>
  T await(std::function<T()> call) {
    auto task = Task<T>::detached([call](std::stop_token) { return call(); });
    EXPECT_TRUE(loop_.runUntil([&] { return task.isFinished(); }, std::chrono::seconds(30)));
    return task.value();
  }
  bool signInThroughTheBrowser() {
    SignInFlow flow(auth_, {}, service_.baseURL());
    const auto page = auth_.beginSignIn(false, false);
    flow.open(page, SignInFlow::Origin::standalone, false);
    return flow.handleCallback(fetchCallback(*page));
  }

  LogCapture logs_;
  VirtualClock clock_{Clock::system().now(), Clock::system().wallNow()};
  ScopedClock scopedClock_{clock_};
  MainLoop loop_;
  local_service::LocalService service_{{}};
  std::shared_ptr<local_service::AccountDirectory> directory_ = startService();
  std::shared_ptr<InMemoryCredentialStore> credentials_ =
      std::make_shared<InMemoryCredentialStore>();
  KeychainService keychain_{credentials_};
  std::unique_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
  NotificationCenter notifications_;
  int sessionEnded_ = 0;
  AuthService auth_{authDependencies()};
  std::shared_ptr<APIEnvironment> environment_;
  std::unique_ptr<AuthAPIService> authAPI_;
  std::unique_ptr<WorkspaceAPIService> workspaceAPI_;
  std::unique_ptr<UserAPIService> userAPI_;
  std::shared_ptr<WorkspaceTargetStore> store_;
  std::shared_ptr<RecordingConsentStore> consent_;
};

TEST_F(AccountAgainstLocalService, SignInWorkspacesAgreementRefreshAndSignOut) {
  ASSERT_TRUE(signInThroughTheBrowser());
  EXPECT_EQ(auth_.userId(), "user-1");
  EXPECT_EQ(auth_.userEmail(), "user-1@quendix.test");
  ASSERT_TRUE(loop_.runUntil([&] { return logs_.count("Token validation successful") == 1; }));
  EXPECT_TRUE(auth_.isSignedIn());

  // Workspaces and the recording target.
  await<bool>([&] {
    store_->performRefresh();
    return true;
  });
  loop_.runPending();
  ASSERT_TRUE(store_->target.value());
  EXPECT_EQ(store_->target.value()->teamId, "team-1");
  EXPECT_EQ(store_->workspaces.value().size(), 3u);
  EXPECT_EQ(store_->serverEmail.value(), "user-1@quendix.test");

  // A web link's workspace and project.
  store_->acceptHandOff(std::string("team-1"), std::string("proj-1"), std::nullopt);
  ASSERT_TRUE(loop_.runUntil([&] {
    auto t = store_->target.value();
    return t && t->projectId == std::optional<std::string>("proj-1");
  }));
  EXPECT_EQ(store_->target.value()->projectName, "Project One");

  // A switch.
  store_->switchWorkspace({"team-2", "Team Two", false, true});
  ASSERT_TRUE(
      loop_.runUntil([&] { return !store_->isSwitching.value(); }, std::chrono::seconds(30)));
  EXPECT_EQ(store_->target.value()->teamId, "team-2");
  EXPECT_FALSE(store_->currentHandOff());
  EXPECT_EQ(directory_->user("user-1")->currentTeamId, "team-2");

  // The agreement, sent and confirmed.
  consent_->setAgreed(true, std::string("user-1"));
  ASSERT_TRUE(loop_.runUntil([&] { return consent_->pendingChange("user-1") == 0; }));
  ASSERT_TRUE(directory_->user("user-1")->consent);
  EXPECT_EQ(directory_->user("user-1")->consent->platform, "mac");

  // An expired access token is refreshed once and the call replayed.
  const std::string oldToken = keychain_.loadString(KeychainService::kAccessTokenKey);
  service_.state().tokens.expireAccessTokens();
  const auto teams = await<WorkspaceEndpoints::TeamsData>([&] { return workspaceAPI_->teams(); });
  EXPECT_EQ(teams.teams->size(), 3u);
  EXPECT_NE(keychain_.loadString(KeychainService::kAccessTokenKey), oldToken);
  EXPECT_EQ(logs_.count("Token refreshed successfully"), 1u);

  // Sign-out revokes at the service.
  const std::string lastToken = keychain_.loadString(KeychainService::kAccessTokenKey);
  auth_.signOut();
  EXPECT_FALSE(auth_.isSignedIn());
  ASSERT_TRUE(loop_.runUntil(
      [&] { return logs_.count("Sign out successful - access and refresh tokens revoked") == 1; }));
  EXPECT_FALSE(service_.state().tokens.userForAccessToken(lastToken));
  EXPECT_FALSE(store_->target.value());

  // No token ever reached a log line.
  EXPECT_EQ(logs_.count(oldToken), 0u);
  EXPECT_EQ(logs_.count(lastToken), 0u);
}

TEST_F(AccountAgainstLocalService, HandBackWithATokenTheServiceRefusesIsUndone) {
  SignInFlow flow(auth_, {}, service_.baseURL());
  const auto page = auth_.beginSignIn(false, false);
  flow.open(page, SignInFlow::Origin::standalone, false);
  const std::string state = auth_.pendingSignIn()->state;
  ASSERT_TRUE(flow.handleCallback("quendix://auth?state=" + state +
                                  "&token=forged&user_id=user-1&refresh_token=forged-too"));
  ASSERT_TRUE(loop_.runUntil([&] { return !auth_.isSignedIn(); }, std::chrono::seconds(30)));

  EXPECT_EQ(logs_.count("Handling authentication failure - logging out user"), 1u);
  EXPECT_EQ(credentials_->itemCount(), 0u);
}

}  // namespace
}  // namespace quendix::test
