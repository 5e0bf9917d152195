#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/AuthService.h"
#include "account/AuthServiceEndpoints.h"
#include "account/KeychainService.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "platform/credentials/fake/InMemoryCredentialStore.h"
#include "platform/system_info/fake/FakeSystemInfo.h"
#include "platform/system_info/fake/RecordingUrlOpener.h"
#include "support/LogCapture.h"

namespace quendix::test {

// The auth endpoints as the session sees them: calls are recorded and
// answered when the test says so (or at once with a set answer).
class FakeAuthEndpoints final : public AuthServiceEndpoints {
 public:
  struct SignOutCall {
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
  };

  void validateToken(std::function<void(Result)> completion) override {
    std::lock_guard lock(mutex_);
    ++validations_;
    if (validationAnswer_) {
      auto answer = *validationAnswer_;
      completion(answer);
      return;
    }
    pendingValidations_.push_back(std::move(completion));
  }
  void signOut(std::optional<std::string> accessToken, std::optional<std::string> refreshToken,
               std::function<void(Result)> completion) override {
    {
      std::lock_guard lock(mutex_);
      signOuts_.push_back({std::move(accessToken), std::move(refreshToken)});
    }
    completion(Result::success(true));
  }

  // Answer every validation at once with this from now on.
  void answerValidations(Result answer) {
    std::lock_guard lock(mutex_);
    validationAnswer_ = std::move(answer);
  }
  // Answers the oldest pending validation.
  void answerPendingValidation(Result answer) {
    std::function<void(Result)> completion;
    {
      std::lock_guard lock(mutex_);
      ASSERT_FALSE(pendingValidations_.empty());
      completion = std::move(pendingValidations_.front());
      pendingValidations_.erase(pendingValidations_.begin());
    }
    completion(std::move(answer));
  }
  int validations() const {
    std::lock_guard lock(mutex_);
    return validations_;
  }
  std::vector<SignOutCall> signOuts() const {
    std::lock_guard lock(mutex_);
    return signOuts_;
  }

 private:
  mutable std::mutex mutex_;
  int validations_ = 0;
  std::optional<Result> validationAnswer_;
  std::vector<std::function<void(Result)>> pendingValidations_;
  std::vector<SignOutCall> signOuts_;
};

// A complete auth session on fakes: in-memory credentials and settings, a
// private notification centre, recorded sign-outs, a virtual clock and a
// main loop. Validations pend until a test answers them.
class AuthFixture : public ::testing::Test {
 protected:
  AuthFixture() : scopedClock_(clock_) {
    authChanged_ = notifications_.observe(AuthService::kAuthStateChangedNotification,
                                          [this](const Notification&) { ++authChanges_; });
  }

  // Runs what the test left on the main queue (a session end posted by a
  // failed refresh), while the fixture it reaches is still alive.
  void TearDown() override { loop_.runPending(); }

  AuthService::Dependencies dependencies() {
    AuthService::Dependencies deps;
    deps.keychain = &keychain_;
    deps.defaults = defaults_.get();
    deps.notifications = &notifications_;
    deps.endpoints = [this]() -> AuthServiceEndpoints* { return &endpoints_; };
    deps.resetWorkspace = [this] { ++workspaceResets_; };
    deps.markSessionEnded = [this] { ++sessionEnded_; };
    deps.systemInfo = systemInfo_;
    deps.urlOpener = opener_;
    deps.webBase = "https://app.quendix.test";
    deps.serverLocaleCode = [] { return std::string("pt_BR"); };
    deps.makeUUID = [this] { return nextUUID_; };
    return deps;
  }

  // The state of a sign-in begun with `nextUUID_`, as the browser hands
  // it back.
  static constexpr const char* kSignInState = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  // The browser's hand-back of that sign-in for user-1, ada@x.test.
  static std::string handBack() {
    return std::string("quendix://auth?state=") + kSignInState +
           "&token=tok&user_id=user-1&refresh_token=ref&user_email=ada%40x.test";
  }

  CredentialItemKey item(const char* account) const {
    return {std::string(KeychainService::kDefaultServiceName), account};
  }
  std::optional<std::string> stored(const char* account) const {
    auto bytes = store_->peek(item(account));
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  }

  LogCapture logs_;
  VirtualClock clock_;
  ScopedClock scopedClock_;
  MainLoop loop_;
  std::shared_ptr<InMemoryCredentialStore> store_ = std::make_shared<InMemoryCredentialStore>();
  KeychainService keychain_{store_};
  std::unique_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
  NotificationCenter notifications_;
  FakeAuthEndpoints endpoints_;
  std::shared_ptr<FakeSystemInfo> systemInfo_ =
      std::make_shared<FakeSystemInfo>("Ada Lovelace", std::string("MacBookPro18,3"));
  std::shared_ptr<RecordingUrlOpener> opener_ = std::make_shared<RecordingUrlOpener>();
  std::string nextUUID_ = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
  int authChanges_ = 0;
  int workspaceResets_ = 0;
  int sessionEnded_ = 0;
  Subscription authChanged_;
};

}  // namespace quendix::test
