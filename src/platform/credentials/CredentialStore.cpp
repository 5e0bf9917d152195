#include "platform/credentials/CredentialStore.h"

#include "foundation/UserDefaults.h"
#include "platform/credentials/linux/SecretServiceCredentialStore.h"

namespace quendix {

std::shared_ptr<CredentialStore> CredentialStore::system() {
  static const std::shared_ptr<CredentialStore> store = [] {
    SecretServiceCredentialStore::Settings settings;
    if (auto collection = UserDefaults::standard().stringForKey(kCollectionSettingKey);
        collection && !collection->empty()) {
      settings.collection = *collection;
    }
    return std::make_shared<SecretServiceCredentialStore>(std::move(settings));
  }();
  return store;
}

}  // namespace quendix
