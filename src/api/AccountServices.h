#pragma once

#include <functional>
#include <string>
#include <variant>

#include "api/APIResult.h"
#include "foundation/Error.h"

namespace quendix {

// What the API core needs of the account side: the sign-in state, the
// stored access token, the token refresh and the local sign-out. The
// account service implements it; tests use a fake.
//
// All members may be called from any thread.
class AccountServices {
 public:
  // A failed read of the credential store.
  class KeychainError : public Error {
   public:
    enum class Kind { unexpectedStatus, itemNotFound, duplicateItem, invalidItemFormat };
    explicit KeychainError(Kind kind, int status = 0);
    Kind kind() const { return kind_; }
    int status() const { return status_; }

   private:
    Kind kind_;
    int status_;
  };

  // Success carries nothing.
  using RefreshResult = APIResult<std::monostate>;

  virtual ~AccountServices() = default;

  // True when the user is not locally signed out and a non-empty access
  // token is stored; false otherwise, a read error included.
  virtual bool isSignedIn() const = 0;
  // The stored access token ("quendix.accessToken"). Throws KeychainError:
  // itemNotFound when there is none.
  virtual std::string loadAccessToken() const = 0;
  // Starts one token refresh and returns at once; `completion` runs exactly
  // once: on the account queue "com.quendix.auth" when nothing was sent
  // (signed out, no refresh token), on the main queue once the service
  // answered. Refusals that end the session are authenticationError.
  virtual void refreshToken(std::function<void(RefreshResult)> completion) = 0;
  // Ends the session locally (tokens deleted, sign-out recorded and
  // announced) without telling the service.
  virtual void clearAuthenticationData() = 0;
};

}  // namespace quendix
