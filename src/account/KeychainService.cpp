#include "account/KeychainService.h"

#include "foundation/Text.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

using Kind = KeychainService::KeychainError::Kind;

std::string plainForm(Kind kind, std::int32_t status) {
  switch (kind) {
    case Kind::unexpectedStatus:
      return "unexpectedStatus(" + std::to_string(status) + ")";
    case Kind::itemNotFound:
      return "itemNotFound";
    case Kind::duplicateItem:
      return "duplicateItem";
    case Kind::invalidItemFormat:
      return "invalidItemFormat";
  }
  return "unexpectedStatus(" + std::to_string(status) + ")";
}

KeychainService::KeychainError unexpected(CredentialStatus status) {
  return KeychainService::KeychainError(Kind::unexpectedStatus, static_cast<std::int32_t>(status));
}

}  // namespace

KeychainService::KeychainError::KeychainError(Kind kind, std::int32_t status)
    : Error(plainForm(kind, status)), kind_(kind), status_(status) {}

KeychainService::KeychainService(std::shared_ptr<CredentialStore> store, std::string serviceName)
    : store_(std::move(store)),
      serviceName_(serviceName.empty() ? std::string(kDefaultServiceName)
                                       : std::move(serviceName)) {}

void KeychainService::saveString(std::string_view value, const std::string& key) {
  if (!isValidUtf8(value)) throw KeychainError(Kind::invalidItemFormat);
  const CredentialStore::Bytes data(value.begin(), value.end());
  const CredentialItemKey item = itemKey(key);

  const CredentialStatus updated = store_->update(item, data);
  if (updated == CredentialStatus::success) return;
  if (updated != CredentialStatus::itemNotFound) throw unexpected(updated);

  CredentialStatus added = store_->add(item, data);
  if (added == CredentialStatus::success) return;
  if (added != CredentialStatus::duplicateItem) throw unexpected(added);

  // An item appeared between the update and the add: replace it.
  store_->remove(item, CredentialStore::RemoveMode::standard);
  added = store_->add(item, data);
  if (added == CredentialStatus::success) return;
  Logger::error("Failed to add keyring item after delete, status: " + statusNumber(added));
  throw unexpected(added);
}

std::string KeychainService::loadString(const std::string& key) {
  CredentialStore::Bytes data;
  const CredentialStatus status = store_->copy(itemKey(key), data);
  if (status == CredentialStatus::itemNotFound) throw KeychainError(Kind::itemNotFound);
  if (status != CredentialStatus::success) throw unexpected(status);
  std::string text(data.begin(), data.end());
  if (!isValidUtf8(text)) throw KeychainError(Kind::invalidItemFormat);
  return text;
}

void KeychainService::deleteItem(const std::string& key) {
  const CredentialItemKey item = itemKey(key);
  const CredentialStatus status = store_->remove(item, CredentialStore::RemoveMode::standard);
  if (status == CredentialStatus::success || status == CredentialStatus::itemNotFound) return;
  if (status != CredentialStatus::interactionNotAllowed) throw unexpected(status);

  Logger::warning("Keyring item '" + key +
                  "' requires user interaction to delete, attempting alternative method");
  const CredentialStatus retried =
      store_->remove(item, CredentialStore::RemoveMode::withoutInteraction);
  if (retried == CredentialStatus::success || retried == CredentialStatus::itemNotFound) {
    Logger::info("Successfully deleted keyring item '" + key + "' on retry");
    return;
  }
  Logger::warning("Could not delete keyring item '" + key + "' (status: " + statusNumber(retried) +
                  "), will be overwritten on next save");
}

void KeychainService::clearAllSecrets() {
  static const std::pair<const char*, const char*> kItems[] = {
      {kAccessTokenKey, "Failed to delete access token: "},
      {kUserIdKey, "Failed to delete user ID: "},
      {kRefreshTokenKey, "Failed to delete refresh token: "},
      {kUserEmailKey, "Failed to delete user email: "},
  };
  for (const auto& [key, failureText] : kItems) {
    try {
      deleteItem(key);
    } catch (const KeychainError& error) {
      Logger::error(std::string(failureText) + error.what());
    }
  }
  Logger::info("Keyring cleanup completed");
}

}  // namespace quendix
