#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/APIError.h"
#include "api/AccountServices.h"

namespace quendix {

// Turns every call refused with 401 into at most one token refresh at a
// time: the first call that needs one starts it, calls that arrive while it
// runs wait for the same result, and each then gets one decision: send the
// request again, sign the user out, or fail this request only.
//
// Two cases are decided at once, without a refresh: a request that was
// itself a replay (fail), and a request whose token has meanwhile been
// replaced in the credential store (retry).
//
// Threading: `handleUnauthorized` may be called on any thread. Decisions
// that wait for a refresh are delivered on the thread that delivers the
// refresh result, in order of arrival, outside the lock; a transport that
// calls back synchronously, or a completion that at once needs another
// refresh, finds the coordinator free. Keeps no memory of past refreshes.
//
// Always owned by a shared_ptr: a running refresh keeps its coordinator
// alive until the result has been delivered.
class TokenRefreshCoordinator : public std::enable_shared_from_this<TokenRefreshCoordinator> {
 public:
  using RefreshResult = AccountServices::RefreshResult;
  // Starts one refresh and calls its argument exactly once, later.
  using Transport = std::function<void(std::function<void(RefreshResult)>)>;
  // The access token stored now; nullopt when none or unreadable.
  using CurrentToken = std::function<std::optional<std::string>()>;

  class Decision {
   public:
    enum class Kind { signOut, fail, retry };
    static Decision signOut(APIError error) { return Decision(Kind::signOut, std::move(error)); }
    static Decision fail(APIError error) { return Decision(Kind::fail, std::move(error)); }
    static Decision retry() { return Decision(Kind::retry, std::nullopt); }
    Kind kind() const { return kind_; }
    // The error of signOut and fail.
    const std::optional<APIError>& error() const { return error_; }

   private:
    Decision(Kind kind, std::optional<APIError> error) : kind_(kind), error_(std::move(error)) {}
    Kind kind_;
    std::optional<APIError> error_;
  };

  static std::shared_ptr<TokenRefreshCoordinator> make(Transport transport,
                                                       CurrentToken currentToken);

  // `usedToken`: the bare access token the refused request carried;
  // `alreadyRetried`: the refused request was itself a replay. Calls
  // `completion` exactly once.
  void handleUnauthorized(std::optional<std::string> usedToken, bool alreadyRetried,
                          std::function<void(Decision)> completion);

  static Decision decision(const RefreshResult& result);

  // The coordinator's own error, for a replay that was refused again.
  static constexpr const char* kRefreshedSessionRefused =
      "The server didn\u2019t accept the refreshed session";

 private:
  TokenRefreshCoordinator(Transport transport, CurrentToken currentToken);
  void enqueue(std::function<void(RefreshResult)> waiter);
  void finish(const RefreshResult& result);

  const Transport transport_;
  const CurrentToken currentToken_;
  std::mutex lock_;
  std::vector<std::function<void(RefreshResult)>> waiters_;  // guarded by lock_
  bool inFlight_ = false;                                    // guarded by lock_
};

}  // namespace quendix
