#include "local_service/TokenStore.h"

#include <random>

namespace quendix::local_service {

std::string TokenStore::newToken() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += kHex[generator() & 0xF];
  return token;
}

TokenStore::Session TokenStore::issue(const std::string& userId, const std::string& teamId) {
  Session session{userId, teamId, newToken(), newToken()};
  std::lock_guard lock(mutex_);
  byAccess_[session.accessToken] = session;
  byRefresh_[session.refreshToken] = session;
  return session;
}

std::optional<TokenStore::Session> TokenStore::refresh(const std::string& refreshToken) {
  std::lock_guard lock(mutex_);
  auto it = byRefresh_.find(refreshToken);
  if (it == byRefresh_.end()) return std::nullopt;
  Session old = it->second;
  byRefresh_.erase(it);
  byAccess_.erase(old.accessToken);
  Session fresh{old.userId, old.teamId, newToken(), newToken()};
  byAccess_[fresh.accessToken] = fresh;
  byRefresh_[fresh.refreshToken] = fresh;
  return fresh;
}

std::optional<std::string> TokenStore::userForAccessToken(const std::string& accessToken) const {
  std::lock_guard lock(mutex_);
  auto it = byAccess_.find(accessToken);
  if (it == byAccess_.end()) return std::nullopt;
  return it->second.userId;
}

void TokenStore::expireAccessTokens() {
  std::lock_guard lock(mutex_);
  byAccess_.clear();
}

void TokenStore::revoke(const std::string& token) {
  std::lock_guard lock(mutex_);
  if (auto it = byAccess_.find(token); it != byAccess_.end()) {
    byRefresh_.erase(it->second.refreshToken);
    byAccess_.erase(it);
  }
  if (auto it = byRefresh_.find(token); it != byRefresh_.end()) {
    byAccess_.erase(it->second.accessToken);
    byRefresh_.erase(it);
  }
}

void TokenStore::clear() {
  std::lock_guard lock(mutex_);
  byAccess_.clear();
  byRefresh_.clear();
}

}  // namespace quendix::local_service
