#pragma once

#include <mutex>
#include <string>

#include "platform/credentials/CredentialStore.h"

namespace quendix {

class UserDefaults;

// Credentials in the Secret Service of the user's session bus (the desktop
// keyring), through libsecret.
//
// Items carry the schema "com.quendix.recorder.Credential" with the
// attributes "service" and "account", and live in one collection named by
// `Settings::collection`, a collection alias: "default" for the user's
// default keyring, "session" for the keyring's in-memory collection that
// tests use.
//
// Never prompts: searches do not ask to unlock, and an operation that
// would need a locked item or collection answers `interactionNotAllowed`.
// No Secret Service on the bus (or no bus) answers `storeUnavailable`, and
// so does an add into a collection that does not exist; nothing is ever
// written anywhere else.
//
// Thread-safe: calls are serialised by an internal lock and each runs
// libsecret's synchronous API (its own private main context) on the calling
// thread.
class SecretServiceCredentialStore final : public CredentialStore {
 public:
  struct Settings {
    std::string collection = "default";
  };
  // The collection the setting "credentials.collection" of `defaults` names
  // (CredentialStore::kCollectionSettingKey); "default", the user's default
  // keyring, when it is absent or empty.
  static Settings settingsOf(UserDefaults& defaults);

  SecretServiceCredentialStore();
  explicit SecretServiceCredentialStore(Settings settings);

  CredentialStatus update(const CredentialItemKey& key, const Bytes& value) override;
  CredentialStatus add(const CredentialItemKey& key, const Bytes& value) override;
  CredentialStatus remove(const CredentialItemKey& key, RemoveMode mode) override;
  CredentialStatus copy(const CredentialItemKey& key, Bytes& value) override;

  const Settings& settings() const { return settings_; }

  static constexpr const char* kSchemaName = "com.quendix.recorder.Credential";

 private:
  const Settings settings_;
  std::mutex mutex_;
};

}  // namespace quendix
