#include "api/TokenRefreshCoordinator.h"

#include "api/APIEnvironment.h"

namespace quendix {

std::shared_ptr<TokenRefreshCoordinator> TokenRefreshCoordinator::make(Transport transport,
                                                                       CurrentToken currentToken) {
  return std::shared_ptr<TokenRefreshCoordinator>(
      new TokenRefreshCoordinator(std::move(transport), std::move(currentToken)));
}

TokenRefreshCoordinator::TokenRefreshCoordinator(Transport transport, CurrentToken currentToken)
    : transport_(std::move(transport)), currentToken_(std::move(currentToken)) {}

void TokenRefreshCoordinator::handleUnauthorized(std::optional<std::string> usedToken,
                                                 bool alreadyRetried,
                                                 std::function<void(Decision)> completion) {
  if (alreadyRetried) {
    completion(Decision::fail(APIError::authenticationError(kRefreshedSessionRefused)));
    return;
  }
  if (usedToken) {
    const auto stored = currentToken_();
    if (stored && !stored->empty() && *stored != *usedToken) {
      completion(Decision::retry());
      return;
    }
  }
  enqueue([completion = std::move(completion)](const RefreshResult& result) {
    completion(decision(result));
  });
}

void TokenRefreshCoordinator::enqueue(std::function<void(RefreshResult)> waiter) {
  {
    std::lock_guard guard(lock_);
    waiters_.push_back(std::move(waiter));
    if (inFlight_) return;
    inFlight_ = true;
  }
  transport_([self = shared_from_this()](RefreshResult result) { self->finish(result); });
}

void TokenRefreshCoordinator::finish(const RefreshResult& result) {
  std::vector<std::function<void(RefreshResult)>> taken;
  {
    std::lock_guard guard(lock_);
    taken.swap(waiters_);
    inFlight_ = false;
  }
  for (auto& waiter : taken) waiter(result);
}

TokenRefreshCoordinator::Decision TokenRefreshCoordinator::decision(const RefreshResult& result) {
  if (result) return Decision::retry();
  if (result.error().kind() == APIError::Kind::authenticationError) {
    return Decision::signOut(result.error());
  }
  return Decision::fail(result.error());
}

}  // namespace quendix
