#include "shell/AppStateModel.h"

#include <cmath>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "logging/PortCheck.h"

namespace quendix {

std::vector<std::string> AppStateModel::Services::missing() const {
  auto missing = PortCheck()
                     .require(isSignedIn, "isSignedIn")
                     .require(userId, "userId")
                     .require(accountEmail, "accountEmail")
                     .require(hasAgreedToRecording, "hasAgreedToRecording")
                     .require(recentItems, "recentItems")
                     .require(hasRequiredPermissions, "hasRequiredPermissions")
                     .require(runningUploadId, "runningUploadId")
                     .require(activeUploadState, "activeUploadState")
                     .require(pendingEntries, "pendingEntries")
                     .require(setRecordingShortcutsActive, "setRecordingShortcutsActive")
                     .require(notifications, "notifications")
                     .require(live, "live")
                     .require(updateRequired, "updateRequired")
                     .missing();
  if (requiredPermissionFlags.empty()) missing.emplace_back("requiredPermissionFlags");
  return missing;
}

namespace {

using Phase = RecordingSession::Phase;
using Kind = AppStateModel::Activity::Kind;
using StoreState = PendingUploadStore::ActiveUploadState;

double secondsBetween(AppStateModel::Date from, AppStateModel::Date to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

AppStateModel::AppStateModel(Services services, design::Announcer& announcer)
    : services_(std::move(services)), announcer_(announcer), alive_(std::make_shared<bool>(true)) {}

AppStateModel::~AppStateModel() {
  *alive_ = false;
  subscriptions_.clear();
  clockTimer_.reset();
}

void AppStateModel::onMain(const std::shared_ptr<bool>& alive, std::function<void()> block) {
  if (DispatchQueue::main().isCurrent()) {
    if (*alive) block();
    return;
  }
  DispatchQueue::main().async([alive, block = std::move(block)] {
    if (*alive) block();
  });
}

void AppStateModel::start() {
  if (started_) return;
  started_ = true;
  refreshAuth();
  refreshPermissions();
  refreshPending();
  applyLiveState();

  if (auto* center = services_.notifications) {
    for (const char* name : {kAuthStateChanged, kWorkspaceTargetChanged, kRecordingConsentChanged})
      subscriptions_.push_back(center->observe(name, [this, alive = alive_](const Notification&) {
        onMain(alive, [this] { refreshAuth(); });
      }));
    subscriptions_.push_back(
        center->observe(kRecentRecordingsChanged, [this, alive = alive_](const Notification&) {
          onMain(alive, [this] { recent.set(recentItems()); });
        }));
    subscriptions_.push_back(
        center->observe(kUploadsChanged, [this, alive = alive_](const Notification&) {
          onMain(alive, [this] {
            refreshPending();
            applyLiveState();
          });
        }));
  }
  if (auto* live = services_.live) {
    subscriptions_.push_back(
        live->subscribe([this, alive = alive_](const RecordingSessionCenter::Snapshot& s) {
          onMain(alive, [this, s] {
            live_ = s;
            applyLiveState();
          });
        }));
  }
  if (auto* required = services_.updateRequired) {
    subscriptions_.push_back(required->subscribe([this, alive = alive_](bool value) {
      onMain(alive, [this, value] { isUpdateRequired.set(value); });
    }));
  }
  for (auto* flag : services_.requiredPermissionFlags) {
    if (flag == nullptr) continue;
    subscriptions_.push_back(flag->subscribeToChanges(
        [this, alive = alive_](bool) { onMain(alive, [this] { refreshPermissions(); }); }));
  }
}

void AppStateModel::refreshAuth() {
  const bool signedIn = services_.isSignedIn && services_.isSignedIn();
  if (signedIn) {
    if (!isSignedIn.value()) sessionEnded.set(false);
    isSignedIn.set(true);
    userId.set(services_.userId ? services_.userId() : std::nullopt);
    email.set(services_.accountEmail ? services_.accountEmail() : std::nullopt);
  } else {
    isSignedIn.set(false);
    userId.set(std::nullopt);
    email.set(std::nullopt);
  }
  hasAgreedToRecording.set(services_.hasAgreedToRecording &&
                           services_.hasAgreedToRecording(userId.value()));
  recent.set(signedIn ? recentItems() : std::vector<RecentItem>{});
}

void AppStateModel::refreshPermissions() {
  DispatchQueue::main().async([this, alive = alive_] {
    if (!*alive) return;
    requiredPermissionsGranted.set(services_.hasRequiredPermissions &&
                                   services_.hasRequiredPermissions());
  });
}

void AppStateModel::refreshPending() {
  const auto running = services_.runningUploadId ? services_.runningUploadId() : std::nullopt;
  const auto state = storeState();
  const auto entries =
      services_.pendingEntries ? services_.pendingEntries() : std::vector<PendingUploadEntry>{};
  std::vector<PendingRecording> kept;
  for (const auto& entry : entries) {
    // The folder of the upload running now is not "waiting" unless it failed.
    if (running && entry.manifest.recordingId == *running && state != StoreState::failed) continue;
    kept.push_back({entry.manifest.recordingId, entry.manifest.createdAt, entry.directory,
                    entry.manifest.lastError.has_value()});
  }
  pendingRecordings.setIfChanged(std::move(kept));
}

void AppStateModel::applyLiveState() {
  const Date now = Clock::current().wallNow();
  Activity next = Activity::of(Kind::idle);
  const auto phase = live_.phase;
  if (phase == Phase::preparing) {
    next = Activity::countdown(std::nullopt);
  } else if (phase == Phase::countdown) {
    const double passed =
        live_.countdownStartedAt ? secondsBetween(*live_.countdownStartedAt, now) : 0.0;
    const double remaining = std::ceil(static_cast<double>(live_.countdownSeconds) - passed);
    if (std::isfinite(remaining) && remaining >= 1 && live_.countdownSeconds >= 1)
      next = Activity::countdown(static_cast<std::int64_t>(remaining));
    else
      next = Activity::countdown(std::nullopt);
  } else if (phase == Phase::recording || phase == Phase::paused) {
    const double elapsed = live_.clock.elapsed(now);
    elapsedSeconds.setIfChanged(std::isfinite(elapsed) ? static_cast<std::int64_t>(elapsed) : 0);
    next = Activity::of(phase == Phase::recording ? Kind::recording : Kind::paused);
  } else if (phase == Phase::finishing) {
    next = Activity::of(Kind::saving);
  } else {
    elapsedSeconds.setIfChanged(0);
  }

  const auto state = storeState();
  bool anyFailed = false;
  for (const auto& pending : pendingRecordings.value()) anyFailed = anyFailed || pending.failed;
  uploadNeedsAttention.setIfChanged(state == StoreState::failed || anyFailed);

  if (next.kind == Kind::idle && state == StoreState::uploading)
    next = Activity::uploading(uploadProgress_);
  else if (state != StoreState::uploading)
    uploadProgress_.reset();

  const Activity previous = activity.value();
  if (next != previous) {
    activity.set(next);
    const bool recordingShortcuts = next.kind == Kind::recording || next.kind == Kind::paused;
    if (services_.setRecordingShortcutsActive)
      services_.setRecordingShortcutsActive(recordingShortcuts);

    const bool wasLive = previous.kind == Kind::recording || previous.kind == Kind::paused;
    if (previous.kind == Kind::recording && next.kind == Kind::paused)
      announcer_.announce("Paused", design::Announcer::Priority::medium);
    else if (previous.kind == Kind::paused && next.kind == Kind::recording)
      announcer_.announce("Resumed", design::Announcer::Priority::medium);
    else if (wasLive && next.kind == Kind::saving)
      announcer_.announce("Recording stopped", design::Announcer::Priority::medium);

    if (next.kind == Kind::idle || previous.kind == Kind::saving) refreshPending();
  }
  updateClock();
}

void AppStateModel::updateClock() {
  const bool ticking = live_.phase == Phase::countdown || live_.phase == Phase::recording;
  if (!ticking) {
    clockTimer_.reset();
    return;
  }
  if (clockTimer_) return;
  clockTimer_ =
      std::make_unique<DispatchTimer>(DispatchQueue::main(), kClockInterval,
                                      std::chrono::milliseconds(0), [this] { applyLiveState(); });
  clockTimer_->start();
}

bool AppStateModel::isClockRunning() const {
  return clockTimer_ != nullptr;
}

bool AppStateModel::isSetupComplete() const {
  return isSignedIn.value() && requiredPermissionsGranted.value() && hasAgreedToRecording.value();
}

bool AppStateModel::needsAttention() const {
  return !isSignedIn.value() || !isSetupComplete() || uploadNeedsAttention.value() ||
         isUpdateRequired.value();
}

StoreState AppStateModel::storeState() const {
  return services_.activeUploadState ? services_.activeUploadState() : StoreState::none;
}

std::vector<AppStateModel::RecentItem> AppStateModel::recentItems() const {
  return services_.recentItems ? services_.recentItems() : std::vector<RecentItem>{};
}

}  // namespace quendix
