#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quendix::local_service {

// The sessions the local service knows: access and refresh tokens and the
// user each belongs to. Tokens are random hex strings. Thread-safe.
class TokenStore {
 public:
  struct Session {
    std::string userId;
    std::string teamId;
    std::string accessToken;
    std::string refreshToken;
  };

  // A new session for `userId` (tests and the sign-in page seed it).
  Session issue(const std::string& userId, const std::string& teamId = "team-1");
  // A refresh: the refresh token is exchanged for a new pair (the old
  // refresh token and the session's access tokens stop working).
  std::optional<Session> refresh(const std::string& refreshToken);
  // The user of a valid access token.
  std::optional<std::string> userForAccessToken(const std::string& accessToken) const;
  // Makes every access token invalid, as if they had expired; refresh
  // tokens keep working.
  void expireAccessTokens();
  void revoke(const std::string& token);
  void clear();

 private:
  static std::string newToken();

  mutable std::mutex mutex_;
  std::map<std::string, Session> byAccess_;
  std::map<std::string, Session> byRefresh_;
};

}  // namespace quendix::local_service
