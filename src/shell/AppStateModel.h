#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/Announcer.h"
#include "foundation/DispatchTimer.h"
#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "recording_session/RecordingSessionCenter.h"
#include "shell/RecentRecordingsStore.h"
#include "upload/pending/PendingUploadEntry.h"
#include "upload/pending/PendingUploadStore.h"

namespace quendix {

class NotificationCenter;

// The one model that menus, panels and windows read to know what the
// program is doing: sign-in and agreement, the required permissions, the
// recording's activity and clock, uploads that run or need attention, the
// unfinished recordings kept here, the recent uploads and the update gate.
// It has no logic of its own beyond deriving these from the services that
// own them, which it follows through notifications and published values.
// It also switches the recording-only hot keys and makes the announcements
// of pause, resume and stop.
//
// Main thread only: every published field is set on the main queue, and
// deliveries from other threads hop there first. The half-second clock runs
// on `Clock::current()` only while a countdown or a recording runs.
class AppStateModel {
 public:
  using Date = std::chrono::system_clock::time_point;

  // What the program is doing now.
  struct Activity {
    enum class Kind { countdown, uploading, idle, recording, paused, saving };
    Kind kind = Kind::idle;
    std::optional<std::int64_t> remaining;  // countdown: seconds left, none while preparing
    std::optional<double> progress;         // uploading: 0 to 1, none before the first report

    static Activity countdown(std::optional<std::int64_t> remaining) {
      return {Kind::countdown, remaining, std::nullopt};
    }
    static Activity uploading(std::optional<double> progress) {
      return {Kind::uploading, std::nullopt, progress};
    }
    static Activity of(Kind kind) { return {kind, std::nullopt, std::nullopt}; }
    bool operator==(const Activity&) const = default;
  };

  // One unfinished recording kept on this machine.
  struct PendingRecording {
    std::string id;
    Date createdAt;
    std::filesystem::path directory;
    bool failed = false;  // the kept manifest carries a last error
    bool operator==(const PendingRecording&) const = default;
  };

  using RecentItem = RecentRecordingsStore::Item;

  // What the model follows and asks. Every function is called on the main
  // thread; a missing one counts as "no", none or empty, and `missing()`
  // names those left unset.
  struct Services {
    std::function<bool()> isSignedIn;
    std::function<std::optional<std::string>()> userId;
    // The workspace store's account e-mail.
    std::function<std::optional<std::string>()> accountEmail;
    std::function<bool(const std::optional<std::string>& userId)> hasAgreedToRecording;
    std::function<std::vector<RecentItem>()> recentItems;
    std::function<bool()> hasRequiredPermissions;
    // The id of the first upload job whose upload runs.
    std::function<std::optional<std::string>()> runningUploadId;
    std::function<PendingUploadStore::ActiveUploadState()> activeUploadState;
    std::function<std::vector<PendingUploadEntry>()> pendingEntries;
    // The hot-key manager's switch for the recording-only hot keys.
    std::function<void(bool active)> setRecordingShortcutsActive;

    // Followed from `start`; each may be null. They must outlive the model.
    NotificationCenter* notifications = nullptr;
    Published<RecordingSessionCenter::Snapshot>* live = nullptr;
    Published<bool>* updateRequired = nullptr;
    // Accessibility, screen recording and input monitoring.
    std::vector<Published<bool>*> requiredPermissionFlags;

    std::vector<std::string> missing() const;
  };

  static constexpr const char* kAuthStateChanged = "com.quendix.authStateChanged";
  static constexpr const char* kWorkspaceTargetChanged = "com.quendix.workspaceTargetChanged";
  static constexpr const char* kRecordingConsentChanged = "com.quendix.recordingConsentChanged";
  static constexpr const char* kRecentRecordingsChanged =
      RecentRecordingsStore::kChangedNotification;
  static constexpr const char* kUploadsChanged = "com.quendix.recordingui.uploadsChanged";
  static constexpr Clock::Duration kClockInterval = std::chrono::milliseconds(500);

  AppStateModel(Services services, design::Announcer& announcer);
  ~AppStateModel();
  AppStateModel(const AppStateModel&) = delete;
  AppStateModel& operator=(const AppStateModel&) = delete;

  // Starts following the services; only the first call does anything.
  void start();
  void refreshAuth();
  // Queued on the main queue.
  void refreshPermissions();
  void refreshPending();
  void applyLiveState();
  // Starts or stops the half-second clock by the live phase.
  void updateClock();
  bool isClockRunning() const;

  // Written by the upload jobs before they call `applyLiveState`.
  void setUploadProgress(std::optional<double> progress) { uploadProgress_ = progress; }
  std::optional<double> uploadProgress() const { return uploadProgress_; }

  bool isSetupComplete() const;
  bool needsAttention() const;

  Published<Activity> activity;
  Published<std::int64_t> elapsedSeconds{0};
  Published<bool> isSignedIn{false};
  Published<std::optional<std::string>> userId;
  Published<std::optional<std::string>> email;
  // Set from outside when the program itself ended the sign-in session.
  Published<bool> sessionEnded{false};
  Published<bool> requiredPermissionsGranted{false};
  Published<bool> hasAgreedToRecording{false};
  Published<bool> uploadNeedsAttention{false};
  Published<std::vector<PendingRecording>> pendingRecordings;
  Published<std::vector<RecentItem>> recent;
  Published<bool> isUpdateRequired{false};

 private:
  // Runs `block` now on the main thread, else queues it there; dropped once
  // the model is gone. Static, so a delivery on another thread racing the
  // model's end touches nothing of it.
  static void onMain(const std::shared_ptr<bool>& alive, std::function<void()> block);
  PendingUploadStore::ActiveUploadState storeState() const;
  std::vector<RecentItem> recentItems() const;

  Services services_;
  design::Announcer& announcer_;
  bool started_ = false;
  std::optional<double> uploadProgress_;
  RecordingSessionCenter::Snapshot live_;
  std::unique_ptr<DispatchTimer> clockTimer_;
  std::vector<Subscription> subscriptions_;
  std::shared_ptr<bool> alive_;
};

}  // namespace quendix
