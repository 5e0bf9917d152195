#pragma once

#include <functional>
#include <memory>

#include "account/AuthAPIService.h"
#include "account/AuthService.h"
#include "account/KeychainService.h"
#include "api/AccountServices.h"

namespace quendix {

// The account side of the HTTP API core, on the real session: the
// signed-in state and stored access token come from the auth session and
// the keychain, the token refresh is the auth endpoints' refresh, and the
// local sign-out is the session's clear.
//
// The program installs it in its API environment at start-up:
//
//   APIEnvironment::Settings settings;
//   settings.account = AuthAccountServices::make();
//   APIEnvironment::installShared(std::make_shared<APIEnvironment>(settings));
//
// All members may be called from any thread.
class AuthAccountServices final : public AccountServices {
 public:
  // `refresher` is resolved at each refresh (the auth endpoints are built
  // on the environment that holds this object).
  AuthAccountServices(AuthService& auth, KeychainService& keychain,
                      std::function<AuthAPIService&()> refresher);
  // On the shared session, keychain and auth endpoints.
  static std::shared_ptr<AuthAccountServices> make();

  bool isSignedIn() const override;
  std::string loadAccessToken() const override;
  void refreshToken(std::function<void(RefreshResult)> completion) override;
  void clearAuthenticationData() override;

 private:
  AuthService& auth_;
  KeychainService& keychain_;
  std::function<AuthAPIService&()> refresher_;
};

}  // namespace quendix
