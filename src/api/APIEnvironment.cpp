#include "api/APIEnvironment.h"

#include "api/AppLanguage.h"

#ifndef QUENDIX_API_BASE
#error "QUENDIX_API_BASE must be set by the build (a CMake cache variable)"
#endif
#ifndef QUENDIX_WEB_BASE
#error "QUENDIX_WEB_BASE must be set by the build (a CMake cache variable)"
#endif

namespace quendix {

namespace {

// Stands in for the account side until one is wired: nobody is signed in,
// so requests carry no token and a refresh fails as the account service's
// would for a signed-out user.
class SignedOutAccount final : public AccountServices {
 public:
  bool isSignedIn() const override { return false; }
  std::string loadAccessToken() const override {
    throw KeychainError(KeychainError::Kind::itemNotFound);
  }
  void refreshToken(std::function<void(RefreshResult)> completion) override {
    completion(
        RefreshResult::failure(APIError::authenticationError("User is no longer authenticated")));
  }
  void clearAuthenticationData() override {}
};

}  // namespace

APIEnvironment::APIEnvironment(Settings settings) : settings_(std::move(settings)) {
  if (!settings_.account) settings_.account = std::make_shared<SignedOutAccount>();
  coordinator_ = settings_.tokenRefreshCoordinator;
  if (!coordinator_) {
    coordinator_ = TokenRefreshCoordinator::make(
        [account = settings_.account](std::function<void(AccountServices::RefreshResult)> done) {
          account->refreshToken(std::move(done));
        },
        [account = settings_.account]() -> std::optional<std::string> {
          try {
            return account->loadAccessToken();
          } catch (const std::exception&) {
            return std::nullopt;
          }
        });
  }
}

APIEnvironment::~APIEnvironment() = default;

std::string APIEnvironment::buildAPIBase() {
  return QUENDIX_API_BASE;
}
std::string APIEnvironment::buildWebBase() {
  return QUENDIX_WEB_BASE;
}

HttpSessionConfiguration APIEnvironment::defaultSessionConfiguration() {
  HttpSessionConfiguration c;
  c.label = "com.quendix.api.default";
  c.requestTimeout = std::chrono::seconds(60);
  c.resourceTimeout = std::chrono::seconds(60);
  c.maxConnectionsPerHost = 6;
  c.waitsForConnectivity = true;
  c.multiplexing = true;
  return c;
}

HttpSessionConfiguration APIEnvironment::uploadSessionConfiguration() {
  HttpSessionConfiguration c;
  c.label = "com.quendix.api.upload";
  c.requestTimeout = std::chrono::seconds(300);
  c.resourceTimeout = std::chrono::hours(4);
  c.maxConnectionsPerHost = 2;
  c.waitsForConnectivity = false;
  c.multiplexing = false;
  return c;
}

HttpSessionConfiguration APIEnvironment::plainSessionConfiguration() {
  HttpSessionConfiguration c;
  c.label = "com.quendix.api.plain";
  c.requestTimeout = std::chrono::seconds(60);
  c.resourceTimeout = std::chrono::hours(24 * 7);
  c.maxConnectionsPerHost = 6;
  c.waitsForConnectivity = false;
  c.multiplexing = true;
  return c;
}

HttpRequestAdapter APIEnvironment::languageAdapter() const {
  return AppLanguage::Adapter{settings_.apiBase, settings_.webBase,
                              settings_.preferredLocalizations};
}

HttpSession& APIEnvironment::lazySession(std::once_flag& once, std::unique_ptr<HttpSession>& slot,
                                         HttpSessionConfiguration configuration,
                                         HttpRequestAdapter adapter) {
  configuration.connectivity = settings_.connectivity;
  std::call_once(
      once, [&] { slot = settings_.makeSession(std::move(configuration), std::move(adapter)); });
  return *slot;
}

HttpSession& APIEnvironment::defaultSession() {
  return lazySession(defaultOnce_, defaultSession_, defaultSessionConfiguration(),
                     languageAdapter());
}

HttpSession& APIEnvironment::uploadSession() {
  return lazySession(uploadOnce_, uploadSession_, uploadSessionConfiguration(), languageAdapter());
}

HttpSession& APIEnvironment::plainSession() {
  return lazySession(plainOnce_, plainSession_, plainSessionConfiguration(), {});
}

}  // namespace quendix
