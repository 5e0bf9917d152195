#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/credentials/CredentialStore.h"

namespace quendix {

// A credential store in memory, for tests. It behaves like the real store
// (one item per key, locked items refuse without prompting) and can be told
// to answer chosen statuses instead of acting, per operation and account:
//
//   InMemoryCredentialStore store;
//   store.script(InMemoryCredentialStore::Operation::add, "quendix.userId",
//                CredentialStatus::storeUnavailable);     // the next add fails
//   store.script(InMemoryCredentialStore::Operation::remove, "",
//                CredentialStatus::storeFailure, InMemoryCredentialStore::kAlways);
//
// A scripted call does nothing else; it is still recorded in `calls()`.
// Thread-safe. The hook of `setBeforeOperation` runs outside the lock, so it
// may call the store (to make an item appear between two calls, say).
class InMemoryCredentialStore final : public CredentialStore {
 public:
  enum class Operation { update, add, remove, copy };
  struct Call {
    Operation operation;
    CredentialItemKey key;
    RemoveMode mode = RemoveMode::standard;  // remove only
  };
  static constexpr int kAlways = -1;

  CredentialStatus update(const CredentialItemKey& key, const Bytes& value) override;
  CredentialStatus add(const CredentialItemKey& key, const Bytes& value) override;
  CredentialStatus remove(const CredentialItemKey& key, RemoveMode mode) override;
  CredentialStatus copy(const CredentialItemKey& key, Bytes& value) override;

  // The next `times` calls of `operation` for `account` (every account when
  // empty) answer `status`; `kAlways` keeps answering it until
  // `clearScripts`. Scripts are consulted in the order they were added.
  void script(Operation operation, std::string account, CredentialStatus status, int times = 1);
  void clearScripts();

  // A locked item answers `interactionNotAllowed` to update, copy and a
  // standard remove; a remove `withoutInteraction` deletes it only when
  // `lockedDeletable` is true, else answers `storeFailure`.
  void setLocked(const CredentialItemKey& key, bool locked, bool lockedDeletable = false);

  // Direct access to the items, bypassing scripts and locks.
  void put(const CredentialItemKey& key, Bytes value);
  std::optional<Bytes> peek(const CredentialItemKey& key) const;
  std::size_t itemCount() const;

  std::vector<Call> calls() const;
  void clearCalls();
  void setBeforeOperation(std::function<void(Operation, const CredentialItemKey&)> hook);

 private:
  struct Script {
    Operation operation;
    std::string account;
    CredentialStatus status;
    int remaining;
  };
  struct Item {
    Bytes value;
    bool locked = false;
    bool lockedDeletable = false;
  };

  // Records the call and answers the first matching script, if any.
  std::optional<CredentialStatus> begin(Operation operation, const CredentialItemKey& key,
                                        RemoveMode mode);

  mutable std::mutex mutex_;
  std::map<CredentialItemKey, Item> items_;
  std::vector<Script> scripts_;
  std::vector<Call> calls_;
  std::function<void(Operation, const CredentialItemKey&)> beforeOperation_;
};

}  // namespace quendix
