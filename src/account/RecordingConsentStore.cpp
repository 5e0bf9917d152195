#include "account/RecordingConsentStore.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "api/APIError.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Task.h"
#include "logging/Logger.h"

namespace quendix {

namespace {

// A stored dictionary of whole numbers; nothing when any value is not one.
std::optional<std::map<std::string, std::int64_t>> readWholeNumbers(const UserDefaults& defaults,
                                                                    const char* key) {
  auto stored = defaults.dictionaryForKey(key);
  if (!stored) return std::nullopt;
  std::map<std::string, std::int64_t> out;
  for (const auto& [name, value] : *stored) {
    if (value.type() == DefaultsValue::Type::integer) {
      out[name] = *value.asInteger();
    } else if (value.type() == DefaultsValue::Type::real) {
      const double d = *value.asDouble();
      if (!std::isfinite(d) || std::floor(d) != d) return std::nullopt;
      out[name] = static_cast<std::int64_t>(d);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

DefaultsValue::Dictionary toDictionary(const std::map<std::string, std::int64_t>& values) {
  DefaultsValue::Dictionary out;
  for (const auto& [name, value] : values) out.emplace(name, DefaultsValue(value));
  return out;
}

std::string describe(const std::exception& error) {
  if (const auto* e = dynamic_cast<const Error*>(&error)) return e->errorDescription();
  return error.what();
}

}  // namespace

std::shared_ptr<RecordingConsentStore> RecordingConsentStore::make(Dependencies dependencies) {
  std::shared_ptr<RecordingConsentStore> store(new RecordingConsentStore(std::move(dependencies)));
  store->load();
  return store;
}

RecordingConsentStore::RecordingConsentStore(Dependencies dependencies)
    : deps_(std::move(dependencies)) {
  if (!deps_.defaults || !deps_.notifications)
    throw std::invalid_argument(
        "the recording agreement is made without its settings or "
        "notification centre");
}

void RecordingConsentStore::load() {
  UserDefaults& defaults = *deps_.defaults;
  agreements.set(
      readWholeNumbers(defaults, kAgreementsKey).value_or(std::map<std::string, std::int64_t>{}));
  const std::int64_t pending = defaults.integerForKey(kPendingKey);
  pendingVersion.set(pending > 0 ? std::optional<std::int64_t>(pending) : std::nullopt);
  pendingSync_ =
      readWholeNumbers(defaults, kPendingSyncKey).value_or(std::map<std::string, std::int64_t>{});

  if (!defaults.boolForKey(kServerMigrationKey)) {
    for (const auto& [user, version] : agreements.value()) {
      if (!pendingSync_.contains(user)) pendingSync_[user] = version;
    }
    defaults.set(kPendingSyncKey, toDictionary(pendingSync_));
    // The older version kept only the single flag. Its agreement was given
    // before anybody's account was known, so it becomes the agreement of
    // the first user who signs in, once, rather than of every later user.
    if (agreements.value().empty() && !pendingVersion.value() &&
        defaults.boolForKey(kLegacyFlagKey)) {
      pendingVersion.set(kCurrentVersion);
      defaults.set(kPendingKey, DefaultsValue(kCurrentVersion));
    }
    defaults.set(kServerMigrationKey, true);
  }
}

void RecordingConsentStore::persist() {
  deps_.defaults->set(kAgreementsKey, toDictionary(agreements.value()));
  deps_.defaults->set(kPendingSyncKey, toDictionary(pendingSync_));
}

void RecordingConsentStore::post() {
  deps_.notifications->post(kChangedNotification);
}

void RecordingConsentStore::writeLegacyFlag(const std::optional<std::string>& userId) {
  deps_.defaults->set(kLegacyFlagKey, hasAgreed(userId));
}

bool RecordingConsentStore::hasAgreed(const std::optional<std::string>& userId) const {
  if (userId && !userId->empty()) {
    const auto all = agreements.value();
    auto it = all.find(*userId);
    return it != all.end() && it->second > 0;
  }
  const auto pending = pendingVersion.value();
  return pending && *pending > 0;
}

std::int64_t RecordingConsentStore::pendingChange(const std::string& userId) const {
  auto it = pendingSync_.find(userId);
  return it == pendingSync_.end() ? 0 : it->second;
}

void RecordingConsentStore::setAgreed(bool agreed, const std::optional<std::string>& userId) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (userId && !userId->empty()) {
    auto all = agreements.value();
    if (agreed) {
      all[*userId] = kCurrentVersion;
    } else {
      all.erase(*userId);
    }
    agreements.set(std::move(all));
    pendingSync_[*userId] = agreed ? kCurrentVersion : -kCurrentVersion;
    persist();
  } else {
    pendingVersion.set(agreed ? std::optional<std::int64_t>(kCurrentVersion) : std::nullopt);
    deps_.defaults->set(kPendingKey, DefaultsValue(agreed ? kCurrentVersion : std::int64_t{0}));
  }
  writeLegacyFlag(userId);
  post();
  syncWithServer(userId);
}

void RecordingConsentStore::attachPendingAgreement(const std::optional<std::string>& userId) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (!userId || userId->empty()) return;
  const auto pending = pendingVersion.value();
  if (!agreements.value().contains(*userId) && pending && *pending > 0) {
    auto all = agreements.value();
    all[*userId] = kCurrentVersion;
    agreements.set(std::move(all));
    pendingSync_[*userId] = kCurrentVersion;
    persist();
  }
  if (pending) {
    pendingVersion.set(std::nullopt);
    deps_.defaults->removeObject(kPendingKey);
  }
  writeLegacyFlag(userId);
  post();
}

void RecordingConsentStore::applyServerConsent(std::optional<ServerConsent> consent,
                                               const std::string& userId) {
  std::weak_ptr<RecordingConsentStore> weak = weak_from_this();
  DispatchQueue::main().async([weak, consent, userId] {
    auto self = weak.lock();
    if (!self || userId.empty()) return;
    if (consent && !self->syncing_.contains(userId)) self->merge(*consent, userId);
    self->syncWithServer(userId);
  });
}

// With nothing pending the service's record wins. A pending agreement of
// version p stays until the service holds an agreement of at least p; a
// pending withdrawal of p stays until the service holds no agreement, and
// gives way to a newer agreement (v > p) on the service.
void RecordingConsentStore::merge(const ServerConsent& consent, const std::string& userId) {
  const auto all = agreements.value();
  const auto found = all.find(userId);
  const bool hasLocal = found != all.end();
  const std::int64_t localVersion = hasLocal ? found->second : 0;
  const std::int64_t pending = pendingChange(userId);
  const bool serverAgreed = consent.kind == ServerConsent::Kind::agreed;
  const std::int64_t v = consent.version;

  std::optional<std::int64_t> newLocal;
  std::int64_t newPending = 0;
  if (pending == 0) {
    newLocal = serverAgreed ? std::optional<std::int64_t>(v) : std::nullopt;
  } else if (pending > 0) {
    const std::int64_t p = pending;
    if (serverAgreed && v >= p) {
      newLocal = v;
    } else {
      newLocal = std::max(localVersion, p);
      newPending = p;
    }
  } else {
    const std::int64_t p = -pending;
    if (serverAgreed && v > p) {
      newLocal = v;
    } else if (serverAgreed) {
      newPending = -p;
    }
  }

  const bool sameLocal = newLocal ? (hasLocal && *newLocal == localVersion) : !hasLocal;
  if (sameLocal && newPending == pending) return;
  auto updated = all;
  if (newLocal) {
    updated[userId] = *newLocal;
  } else {
    updated.erase(userId);
  }
  agreements.set(std::move(updated));
  if (newPending != 0) {
    pendingSync_[userId] = newPending;
  } else {
    pendingSync_.erase(userId);
  }
  persist();
  if (deps_.auth && deps_.auth->userId() == userId) writeLegacyFlag(userId);
  post();
}

void RecordingConsentStore::syncWithServer(const std::optional<std::string>& userId) {
  std::weak_ptr<RecordingConsentStore> weak = weak_from_this();
  DispatchQueue::main().async([weak, userId] {
    auto self = weak.lock();
    if (!self || !userId || userId->empty()) return;
    self->syncNow(*userId);
  });
}

void RecordingConsentStore::syncNow(const std::string& userId) {
  // Only the signed-in user's changes are sent; another user's wait until
  // that user signs in again.
  if (!deps_.auth || deps_.auth->userId() != userId) return;
  const std::int64_t change = pendingChange(userId);
  if (change == 0 || syncing_.contains(userId)) return;
  syncing_.insert(userId);

  auto self = shared_from_this();
  const std::int64_t version = std::llabs(change);
  const bool agree = change > 0;
  Task<>::detached([self, userId, change, version, agree](std::stop_token) {
    std::optional<ServerConsent> answer;
    std::optional<std::string> failure;
    try {
      UserEndpoints* endpoints = self->deps_.userEndpoints();
      if (!endpoints) throw APIError::unknownError();
      answer = endpoints->updateRecordingConsent(userId, version, agree);
    } catch (const std::exception& error) {
      failure = describe(error);
    }
    DispatchQueue::main().async([self, userId, change, answer, failure] {
      self->finishSend(userId, change, answer, failure);
    });
  });
}

void RecordingConsentStore::finishSend(const std::string& userId, std::int64_t sent,
                                       std::optional<ServerConsent> answer,
                                       std::optional<std::string> failure) {
  syncing_.erase(userId);
  if (failure || !answer) {
    Logger::info("Recording agreement not sent yet (will retry): " + failure.value_or(""));
    return;
  }
  if (pendingChange(userId) != sent) {
    // The user changed the decision while this one was on its way.
    syncWithServer(userId);
    return;
  }
  pendingSync_.erase(userId);
  persist();
  merge(*answer, userId);
}

}  // namespace quendix
