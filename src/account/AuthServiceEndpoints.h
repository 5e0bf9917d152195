#pragma once

#include <functional>
#include <optional>
#include <string>

#include "api/APIResult.h"

namespace quendix {

// What the auth session asks of the service's authentication endpoints:
// `AuthAPIService` implements it; tests use a fake. Completions run exactly
// once; answers of the service arrive on the main queue.
class AuthServiceEndpoints {
 public:
  // Success carries true.
  using Result = APIResult<bool>;

  virtual ~AuthServiceEndpoints() = default;

  // Asks whether the stored access token is still accepted.
  virtual void validateToken(std::function<void(Result)> completion) = 0;
  // Revokes the given tokens at the service (either may be absent).
  virtual void signOut(std::optional<std::string> accessToken,
                       std::optional<std::string> refreshToken,
                       std::function<void(Result)> completion) = 0;
};

}  // namespace quendix
