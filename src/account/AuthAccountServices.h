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
// The program plugs it into its API environment at start-up:
//
//   settings.account = std::make_shared<AuthAccountServices>(
//       auth, keychain, [&]() -> AuthAPIService& { return authEndpoints; });
//
// All members may be called from any thread.
class AuthAccountServices final : public AccountServices {
 public:
  // `refresher` is resolved at each refresh (the auth endpoints are built
  // on the environment that holds this object).
  AuthAccountServices(AuthService& auth, KeychainService& keychain,
                      std::function<AuthAPIService&()> refresher);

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
