#include "platform/credentials/fake/InMemoryCredentialStore.h"

namespace quendix {

std::optional<CredentialStatus> InMemoryCredentialStore::begin(Operation operation,
                                                               const CredentialItemKey& key,
                                                               RemoveMode mode) {
  std::function<void(Operation, const CredentialItemKey&)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = beforeOperation_;
  }
  if (hook) hook(operation, key);

  std::lock_guard lock(mutex_);
  calls_.push_back({operation, key, mode});
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (it->operation != operation) continue;
    if (!it->account.empty() && it->account != key.account) continue;
    const CredentialStatus status = it->status;
    if (it->remaining != kAlways && --it->remaining == 0) scripts_.erase(it);
    return status;
  }
  return std::nullopt;
}

CredentialStatus InMemoryCredentialStore::update(const CredentialItemKey& key, const Bytes& value) {
  if (auto scripted = begin(Operation::update, key, RemoveMode::standard)) return *scripted;
  std::lock_guard lock(mutex_);
  auto it = items_.find(key);
  if (it == items_.end()) return CredentialStatus::itemNotFound;
  if (it->second.locked) return CredentialStatus::interactionNotAllowed;
  it->second.value = value;
  return CredentialStatus::success;
}

CredentialStatus InMemoryCredentialStore::add(const CredentialItemKey& key, const Bytes& value) {
  if (auto scripted = begin(Operation::add, key, RemoveMode::standard)) return *scripted;
  std::lock_guard lock(mutex_);
  if (items_.contains(key)) return CredentialStatus::duplicateItem;
  items_[key] = Item{value};
  return CredentialStatus::success;
}

CredentialStatus InMemoryCredentialStore::remove(const CredentialItemKey& key, RemoveMode mode) {
  if (auto scripted = begin(Operation::remove, key, mode)) return *scripted;
  std::lock_guard lock(mutex_);
  auto it = items_.find(key);
  if (it == items_.end()) return CredentialStatus::itemNotFound;
  if (it->second.locked) {
    if (mode == RemoveMode::standard) return CredentialStatus::interactionNotAllowed;
    if (!it->second.lockedDeletable) return CredentialStatus::storeFailure;
  }
  items_.erase(it);
  return CredentialStatus::success;
}

CredentialStatus InMemoryCredentialStore::copy(const CredentialItemKey& key, Bytes& value) {
  if (auto scripted = begin(Operation::copy, key, RemoveMode::standard)) return *scripted;
  std::lock_guard lock(mutex_);
  auto it = items_.find(key);
  if (it == items_.end()) return CredentialStatus::itemNotFound;
  if (it->second.locked) return CredentialStatus::interactionNotAllowed;
  value = it->second.value;
  return CredentialStatus::success;
}

void InMemoryCredentialStore::script(Operation operation, std::string account,
                                     CredentialStatus status, int times) {
  if (times == 0) return;
  std::lock_guard lock(mutex_);
  scripts_.push_back({operation, std::move(account), status, times});
}

void InMemoryCredentialStore::clearScripts() {
  std::lock_guard lock(mutex_);
  scripts_.clear();
}

void InMemoryCredentialStore::setLocked(const CredentialItemKey& key, bool locked,
                                        bool lockedDeletable) {
  std::lock_guard lock(mutex_);
  auto it = items_.find(key);
  if (it == items_.end()) return;
  it->second.locked = locked;
  it->second.lockedDeletable = lockedDeletable;
}

void InMemoryCredentialStore::put(const CredentialItemKey& key, Bytes value) {
  std::lock_guard lock(mutex_);
  items_[key].value = std::move(value);
}

std::optional<CredentialStore::Bytes> InMemoryCredentialStore::peek(
    const CredentialItemKey& key) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(key);
  if (it == items_.end()) return std::nullopt;
  return it->second.value;
}

std::size_t InMemoryCredentialStore::itemCount() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

std::vector<InMemoryCredentialStore::Call> InMemoryCredentialStore::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void InMemoryCredentialStore::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void InMemoryCredentialStore::setBeforeOperation(
    std::function<void(Operation, const CredentialItemKey&)> hook) {
  std::lock_guard lock(mutex_);
  beforeOperation_ = std::move(hook);
}

}  // namespace quendix
