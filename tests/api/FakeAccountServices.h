#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/AccountServices.h"
#include "foundation/LockedValue.h"

namespace quendix::test {

// The account side as the API core sees it, driven by the test: a stored
// token (or a read error), a local sign-out flag, and refreshes that stay
// pending until the test finishes them.
class FakeAccountServices final : public AccountServices {
 public:
  std::atomic<bool> locallySignedOut{false};
  LockedValue<std::optional<std::string>> token{std::string("old-token")};
  LockedValue<std::optional<KeychainError::Kind>> readError{std::nullopt};
  std::atomic<int> refreshCalls{0};
  std::atomic<int> clearCalls{0};

  bool isSignedIn() const override {
    if (locallySignedOut || readError.get()) return false;
    const auto stored = token.get();
    return stored && !stored->empty();
  }
  std::string loadAccessToken() const override {
    if (const auto error = readError.get()) throw KeychainError(*error, -25300);
    const auto stored = token.get();
    if (!stored) throw KeychainError(KeychainError::Kind::itemNotFound);
    return *stored;
  }
  void refreshToken(std::function<void(RefreshResult)> completion) override {
    ++refreshCalls;
    pending_.withLock([&](auto& list) { list.push_back(std::move(completion)); });
  }
  void clearAuthenticationData() override {
    ++clearCalls;
    locallySignedOut = true;
    token.set(std::nullopt);
  }

  std::size_t pendingRefreshes() const {
    return pending_.withLock([](const auto& list) { return list.size(); });
  }
  // Finishes the oldest pending refresh; a success stores `newToken` first,
  // as the account service stores the new tokens before it reports.
  void finishRefresh(RefreshResult result, std::optional<std::string> newToken = std::nullopt) {
    auto completion = pending_.withLock([](auto& list) {
      auto first = std::move(list.front());
      list.erase(list.begin());
      return first;
    });
    if (result && newToken) token.set(newToken);
    completion(std::move(result));
  }

 private:
  LockedValue<std::vector<std::function<void(RefreshResult)>>> pending_;
};

}  // namespace quendix::test
