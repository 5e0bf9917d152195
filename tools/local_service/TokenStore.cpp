#include "local_service/TokenStore.h"

#include <openssl/evp.h>

#include <random>

#include "foundation/Error.h"
#include "foundation/Json.h"
#include "local_service/DataFiles.h"

namespace quendix::local_service {

namespace {

std::string digestOf(const std::string& token) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

}  // namespace

TokenStore::TokenStore(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  const auto kept = readStateFile(file_);
  if (!kept) return;
  try {
    auto load = [](const json::Json& list, std::map<std::string, Entry>& into, bool byAccess) {
      for (const auto& item : list) {
        Entry entry{item.at("user_id").get<std::string>(), item.at("team_id").get<std::string>(),
                    item.at("access_sha256").get<std::string>(),
                    item.at("refresh_sha256").get<std::string>()};
        const std::string key = byAccess ? entry.accessDigest : entry.refreshDigest;
        into[key] = std::move(entry);
      }
    };
    load(kept->at("access"), byAccess_, true);
    load(kept->at("refresh"), byRefresh_, false);
  } catch (const std::exception&) {
    throw Error("The local service could not read the sessions kept in " + file_.string() + ".",
                "Remove the file to start without sessions.");
  }
}

std::string TokenStore::newToken() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += kHex[generator() & 0xF];
  return token;
}

// Under the lock.
TokenStore::Session TokenStore::add(const std::string& userId, const std::string& teamId) {
  Session session{userId, teamId, newToken(), newToken()};
  Entry entry{userId, teamId, digestOf(session.accessToken), digestOf(session.refreshToken)};
  byAccess_[entry.accessDigest] = entry;
  byRefresh_[entry.refreshDigest] = entry;
  return session;
}

void TokenStore::saveLocked() const {
  if (file_.empty()) return;
  auto list = [](const std::map<std::string, Entry>& entries) {
    json::Json out = json::Json::array();
    for (const auto& [digest, entry] : entries) {
      out.push_back({{"user_id", entry.userId},
                     {"team_id", entry.teamId},
                     {"access_sha256", entry.accessDigest},
                     {"refresh_sha256", entry.refreshDigest}});
    }
    return out;
  };
  writeStateFile(file_, {{"access", list(byAccess_)}, {"refresh", list(byRefresh_)}});
}

TokenStore::Session TokenStore::issue(const std::string& userId, const std::string& teamId) {
  std::lock_guard lock(mutex_);
  auto session = add(userId, teamId);
  saveLocked();
  return session;
}

std::optional<TokenStore::Session> TokenStore::refresh(const std::string& refreshToken) {
  std::lock_guard lock(mutex_);
  auto it = byRefresh_.find(digestOf(refreshToken));
  if (it == byRefresh_.end()) return std::nullopt;
  const Entry old = it->second;
  byRefresh_.erase(it);
  byAccess_.erase(old.accessDigest);
  auto fresh = add(old.userId, old.teamId);
  saveLocked();
  return fresh;
}

std::optional<std::string> TokenStore::userForAccessToken(const std::string& accessToken) const {
  std::lock_guard lock(mutex_);
  auto it = byAccess_.find(digestOf(accessToken));
  if (it == byAccess_.end()) return std::nullopt;
  return it->second.userId;
}

void TokenStore::expireAccessTokens() {
  std::lock_guard lock(mutex_);
  byAccess_.clear();
  saveLocked();
}

void TokenStore::revoke(const std::string& token) {
  const std::string digest = digestOf(token);
  std::lock_guard lock(mutex_);
  if (auto it = byAccess_.find(digest); it != byAccess_.end()) {
    byRefresh_.erase(it->second.refreshDigest);
    byAccess_.erase(it);
  }
  if (auto it = byRefresh_.find(digest); it != byRefresh_.end()) {
    byAccess_.erase(it->second.accessDigest);
    byRefresh_.erase(it);
  }
  saveLocked();
}

void TokenStore::clear() {
  std::lock_guard lock(mutex_);
  byAccess_.clear();
  byRefresh_.clear();
  saveLocked();
}

}  // namespace quendix::local_service
