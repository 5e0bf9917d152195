#include "account/AuthAccountServices.h"

namespace quendix {

AuthAccountServices::AuthAccountServices(AuthService& auth, KeychainService& keychain,
                                         std::function<AuthAPIService&()> refresher)
    : auth_(auth), keychain_(keychain), refresher_(std::move(refresher)) {}

bool AuthAccountServices::isSignedIn() const {
  return auth_.isSignedIn();
}

std::string AuthAccountServices::loadAccessToken() const {
  try {
    return keychain_.loadString(KeychainService::kAccessTokenKey);
  } catch (const KeychainService::KeychainError& error) {
    using From = KeychainService::KeychainError::Kind;
    using To = AccountServices::KeychainError::Kind;
    To kind = To::unexpectedStatus;
    switch (error.kind()) {
      case From::itemNotFound:
        kind = To::itemNotFound;
        break;
      case From::duplicateItem:
        kind = To::duplicateItem;
        break;
      case From::invalidItemFormat:
        kind = To::invalidItemFormat;
        break;
      case From::unexpectedStatus:
        kind = To::unexpectedStatus;
        break;
    }
    throw AccountServices::KeychainError(kind, error.status());
  }
}

void AuthAccountServices::refreshToken(std::function<void(RefreshResult)> completion) {
  refresher_().refreshToken([completion = std::move(completion)](AuthAPIService::Result result) {
    if (result) {
      completion(RefreshResult::success(std::monostate{}));
    } else {
      completion(RefreshResult::failure(result.error()));
    }
  });
}

void AuthAccountServices::clearAuthenticationData() {
  auth_.clearAuthData();
}

}  // namespace quendix
