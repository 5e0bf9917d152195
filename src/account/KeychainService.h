#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Error.h"
#include "platform/credentials/CredentialStore.h"

namespace quendix {

// Keeps the signed-in user's credentials (access token, refresh token, user
// id, e-mail) in the platform's credential store, one item per credential.
// The only place credentials are stored: nothing of them goes to the user
// defaults, files or logs.
//
// A thin, synchronous layer: it decides the item's identity (the program's
// identifier as service, the credential's name as account), the order of
// store calls when an item already exists or has vanished, and which
// statuses count as success. No cache: every read goes to the store.
//
//   keychain.saveString(token, KeychainService::kAccessTokenKey);
//   std::string token = keychain.loadString(KeychainService::kAccessTokenKey);
//
// Thread-safety: no state of its own; any member may be called from any
// thread (the main thread, the auth queue, the HTTP client's threads).
// Consistency across several items is the auth session's business.
class KeychainService {
 public:
  // The error of every throwing operation. It has no user-facing text: its
  // description is its plain form, the case name followed for
  // `unexpectedStatus` by the status in parentheses ("unexpectedStatus(-25308)").
  class KeychainError : public Error {
   public:
    enum class Kind { unexpectedStatus, itemNotFound, duplicateItem, invalidItemFormat };
    explicit KeychainError(Kind kind, std::int32_t status = 0);
    Kind kind() const { return kind_; }
    std::int32_t status() const { return status_; }

   private:
    Kind kind_;
    std::int32_t status_;
  };

  // The store's status for an item that can only be reached with user
  // interaction; selects the fallback of `deleteItem`.
  static constexpr std::int32_t errSecInteractionNotAllowed =
      static_cast<std::int32_t>(CredentialStatus::interactionNotAllowed);

  static constexpr const char* kAccessTokenKey = "quendix.accessToken";
  static constexpr const char* kRefreshTokenKey = "quendix.refreshToken";
  static constexpr const char* kUserIdKey = "quendix.userId";
  static constexpr const char* kUserEmailKey = "quendix.userEmail";

  // `store` is the platform's credential store; `serviceName` the service
  // attribute of every item (the program's identifier).
  explicit KeychainService(std::shared_ptr<CredentialStore> store,
                           std::string serviceName = std::string(kDefaultServiceName));

  // Creates or replaces the item of `key`. Throws KeychainError:
  // invalidItemFormat for text that is not UTF-8 (nothing written),
  // unexpectedStatus for any other failure.
  void saveString(std::string_view value, const std::string& key);
  // The stored text. Throws itemNotFound when there is no item,
  // unexpectedStatus on any other failure, invalidItemFormat when the item
  // is not UTF-8 text.
  std::string loadString(const std::string& key);
  // Removes the item; a missing item is success. Throws only
  // unexpectedStatus; an item that needs interaction never makes it throw
  // (it is logged and left for the next save).
  void deleteItem(const std::string& key);
  // Removes the four credentials, going on after a failure (logged); never
  // throws.
  void clearAllSecrets();

  const std::string& serviceName() const { return serviceName_; }

  static constexpr std::string_view kDefaultServiceName = "com.quendix.recorder";

 private:
  CredentialItemKey itemKey(const std::string& key) const { return {serviceName_, key}; }

  const std::shared_ptr<CredentialStore> store_;
  const std::string serviceName_;
};

}  // namespace quendix
