#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quendix::local_service {

// The sessions the local service knows: access and refresh tokens and the
// user each belongs to. Tokens are random hex strings. With a file, the
// sessions are kept there and a later run over it picks them up, so a
// signed-in program stays signed in across a restart of the service; only
// SHA-256 digests of the tokens are written. Thread-safe.
class TokenStore {
 public:
  struct Session {
    std::string userId;
    std::string teamId;
    std::string accessToken;
    std::string refreshToken;
  };

  // No file keeps the sessions in memory only. Throws quendix::Error when
  // the file holds something other than kept sessions.
  explicit TokenStore(std::filesystem::path file = {});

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
  // A session as kept: the digests of its tokens.
  struct Entry {
    std::string userId;
    std::string teamId;
    std::string accessDigest;
    std::string refreshDigest;
  };

  static std::string newToken();
  Session add(const std::string& userId, const std::string& teamId);
  void saveLocked() const;

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> byAccess_;   // by digest
  std::map<std::string, Entry> byRefresh_;  // by digest
};

}  // namespace quendix::local_service
