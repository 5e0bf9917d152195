#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/credentials/CredentialItemKey.h"
#include "platform/credentials/CredentialStatus.h"

namespace quendix {

// The platform's store of secrets, in the shape the credential keeper of
// the account engine needs: four primitive operations on items named by a
// `CredentialItemKey`, each answering a `CredentialStatus`. The keeper
// decides the order of calls (update, then add; delete, then the fallback
// delete); the store only reports what happened.
//
// No operation ever asks the user anything: an item or collection that is
// locked answers `interactionNotAllowed`. A store that cannot be reached at
// all answers `storeUnavailable`; there is no fallback to any other place
// (in particular never to a plain file).
//
// Thread-safety: every member may be called from any thread; calls are
// synchronous and may block for a round trip to the store's service.
class CredentialStore {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // How `remove` treats a locked item: `standard` refuses with
  // `interactionNotAllowed`; `withoutInteraction` asks the store to delete
  // it anyway, still without any prompt, and reports the store's answer.
  enum class RemoveMode { standard, withoutInteraction };

  virtual ~CredentialStore() = default;

  // Replaces the value of the existing item. `itemNotFound` when there is
  // none; nothing is created.
  virtual CredentialStatus update(const CredentialItemKey& key, const Bytes& value) = 0;
  // Creates the item. `duplicateItem` when one exists already.
  virtual CredentialStatus add(const CredentialItemKey& key, const Bytes& value) = 0;
  // Deletes the item. `itemNotFound` when there is none.
  virtual CredentialStatus remove(const CredentialItemKey& key, RemoveMode mode) = 0;
  // Reads the item's value into `value` (left untouched unless `success`).
  virtual CredentialStatus copy(const CredentialItemKey& key, Bytes& value) = 0;

  // The setting of the user defaults that names the Secret Service
  // collection of the machine's store (SecretServiceCredentialStore).
  static constexpr const char* kCollectionSettingKey = "credentials.collection";
};

}  // namespace quendix
