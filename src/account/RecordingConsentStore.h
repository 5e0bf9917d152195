#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "account/AuthService.h"
#include "account/RecordingServerConsent.h"
#include "account/UserEndpoints.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Published.h"
#include "foundation/UserDefaults.h"

namespace quendix {

// The recording agreement per user on this machine: the version each user
// agreed to, an agreement given before anybody signed in, and the changes
// the service has not confirmed yet, which it sends (one send per user in
// flight) and reconciles with the service's own record.
//
// Per user the store holds a pair: the local agreement (a version, or
// none) and the pending change (agree v, withdraw v, or nothing). A pending
// change survives until the service's record has caught up with it; with
// nothing pending the service's record wins (see `merge` in the .cpp).
//
// Settings (user defaults): "recordingConsent.agreements",
// "recordingConsent.pendingVersion", "recordingConsent.pendingSync",
// "recordingConsent.serverSyncQueued", and the older single flag
// "recordingDataConsentAccepted", which mirrors the agreement of the user
// last handled. That flag is read as an agreement only once, when this
// store first runs on a machine whose earlier version kept nothing else:
// it then stands for an agreement given before sign-in. It is never handed
// to a user who did not agree.
//
// Main thread only, every member; the send runs on a task thread and its
// outcome is handled on the main queue. "com.quendix.recordingConsentChanged"
// is posted on the main thread, without object or user info. Built with
// `make`: work in flight keeps the store alive.
class RecordingConsentStore : public std::enable_shared_from_this<RecordingConsentStore> {
 public:
  using ServerConsent = RecordingServerConsent;

  struct Dependencies {
    UserDefaults* defaults = nullptr;
    NotificationCenter* notifications = nullptr;
    AuthService* auth = nullptr;
    std::function<UserEndpoints*()> userEndpoints;
  };

  // Every agreement given in this program is of this version.
  static constexpr std::int64_t kCurrentVersion = 1;
  static constexpr const char* kChangedNotification = "com.quendix.recordingConsentChanged";
  static constexpr const char* kAgreementsKey = "recordingConsent.agreements";
  static constexpr const char* kPendingKey = "recordingConsent.pendingVersion";
  static constexpr const char* kPendingSyncKey = "recordingConsent.pendingSync";
  static constexpr const char* kServerMigrationKey = "recordingConsent.serverSyncQueued";
  static constexpr const char* kLegacyFlagKey = "recordingDataConsentAccepted";

  // Loads the settings (and runs the one-time migration).
  static std::shared_ptr<RecordingConsentStore> make(Dependencies dependencies);

  bool hasAgreed(const std::optional<std::string>& userId) const;
  void setAgreed(bool agreed, const std::optional<std::string>& userId);
  void attachPendingAgreement(const std::optional<std::string>& userId);
  // Schedules, on the main queue, the merge of the service's record (none
  // when the service said nothing) and a send. Any thread.
  void applyServerConsent(std::optional<ServerConsent> consent, const std::string& userId);
  // Schedules, on the main queue, the sending of the user's pending change.
  // Any thread.
  void syncWithServer(const std::optional<std::string>& userId);

  // The pending change of a user: +v agree, -v withdraw, 0 nothing.
  std::int64_t pendingChange(const std::string& userId) const;
  bool isSyncing(const std::string& userId) const { return syncing_.contains(userId); }

  Published<std::map<std::string, std::int64_t>> agreements;
  Published<std::optional<std::int64_t>> pendingVersion;

 private:
  explicit RecordingConsentStore(Dependencies dependencies);
  void load();
  void persist();
  void post();
  void writeLegacyFlag(const std::optional<std::string>& userId);
  void merge(const ServerConsent& consent, const std::string& userId);
  void syncNow(const std::string& userId);
  void finishSend(const std::string& userId, std::int64_t sent, std::optional<ServerConsent> answer,
                  std::optional<std::string> failure);

  Dependencies deps_;
  std::map<std::string, std::int64_t> pendingSync_;
  std::set<std::string> syncing_;
};

}  // namespace quendix
