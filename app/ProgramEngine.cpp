#include "ProgramEngine.h"

#include <ctime>
#include <utility>

#include "ProgramAccount.h"
#include "ProgramSession.h"
#include "Services/Recording/ScreenRecordingOperation.h"
#include "account/AuthService.h"
#include "account/NetworkStatus.h"
#include "account/UserAPIService.h"
#include "account/WorkspaceTargetStore.h"
#include "account/ui/WorkspaceAlerts.h"
#include "account/ui/linux/DBusUserNotifications.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "capture/camera/CameraRecorder.h"
#include "foundation/AppBuildInfo.h"
#include "foundation/Error.h"
#include "foundation/HeapPolicy.h"
#include "foundation/Text.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "platform/files/MediaFileDuration.h"
#include "platform/system_info/UrlOpener.h"
#include "recording_files/TempFileManager.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "recording_session/SystemProtectionManager.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/jobs/UploadCardController.h"

namespace quendix::app {

namespace {

// "16 Dec, 10:07" in local time, for a card once the program's windows are
// gone.
std::string shortLocalDate(std::chrono::system_clock::time_point date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  if (std::strftime(text, sizeof text, "%-d %b, %H:%M", &local) == 0) return "Recording";
  return text;
}

}  // namespace

RecordingAPIService::Neighbours recordingServiceNeighbours(
    ProgramAccount& account, UserDefaults& defaults,
    std::shared_ptr<const RecordingPreferences> preferences,
    std::shared_ptr<UserNotifications> notifications) {
  auto& workspaces = account.workspaces();
  RecordingAPIService::Neighbours n;
  n.appShortVersion = []() -> std::optional<std::string> { return AppBuildInfo::version(); };
  n.currentBuildNumber = [] { return AppBuildInfo::buildNumber().value_or(""); };
  n.isMicrophoneEnabled = [preferences] { return preferences->isMicrophoneEnabled(); };
  n.isCameraEnabled = [preferences] { return preferences->isCameraEnabled(); };
  n.systemAudioEnabled = [&defaults] { return defaults.boolForKey("systemAudioEnabled"); };
  n.handOffProjectId = [&workspaces]() -> std::optional<std::string> {
    const auto handOff = workspaces.currentHandOff();
    return handOff ? handOff->projectId : std::nullopt;
  };
  n.showWorkspaceNotice = [&workspaces, notifications](std::optional<std::string> message) {
    showWorkspaceNotice(workspaces, message, *notifications, [] { return randomUUIDString(); });
  };
  return n;
}

PendingUploadCoordinator::Environment pendingUploadEnvironment() {
  PendingUploadCoordinator::Environment environment;
  environment.refreshUploadTargets = [](const std::string& teamId, const std::string& recordingId) {
    return RecordingAPIService::shared().refreshUploadTargets(teamId, recordingId);
  };
  environment.resumeStoredUploads = [] { UploadCardController::shared()->resumeStoredUploads(); };
  return environment;
}

UploadJobEnvironment uploadJobEnvironment(ProgramAccount& account,
                                          NotificationCenter& notifications, UploadCardShell shell,
                                          std::shared_ptr<UrlOpener> urls,
                                          std::shared_ptr<MediaFileDuration> durations,
                                          UserDefaults& defaults,
                                          std::shared_ptr<const RecordingPreferences> preferences,
                                          std::shared_ptr<SystemProtectionManager> protection,
                                          std::shared_ptr<RecordingSessionCenter> sessions) {
  using Path = UploadJobEnvironment::Path;
  using OptionalPath = UploadJobEnvironment::OptionalPath;
  // The program's windows while they are there.
  auto windows = [shell]() -> const UploadJobEnvironment::ProgramShell* {
    return *shell ? &**shell : nullptr;
  };
  auto completionEnvironment = RecordingCompletion::Environment::over(
      RecordingAPIService::sharedHandle(), durations, TempFileManager::shared());
  completionEnvironment.isEventIndexingEnabled = [preferences] {
    return preferences->isEventIndexingEnabled();
  };
  const auto completion = std::make_shared<RecordingCompletion>(std::move(completionEnvironment));
  UploadJobEnvironment env;
  env.isSignedIn = [&auth = account.auth()] { return auth.isSignedIn(); };
  env.currentUserId = [&auth = account.auth()] { return auth.userId(); };
  env.isOnline = [&network = account.network()] { return network.isOnline().value(); };
  env.webBase = [webBase = account.webBase()] { return webBase; };
  env.destinationText = [&workspaces = account.workspaces()] {
    return UploadCardController::destinationText(workspaces.target.value());
  };
  env.notifications = &notifications;

  env.allEntries = [] { return PendingUploadStore::shared().allEntries(); };
  env.hasEntry = [](const std::string& id) { return PendingUploadStore::shared().hasEntry(id); };
  env.preserve = [](const RecordingUploadContext& context, const Path& video,
                    const OptionalPath& spoken, const OptionalPath& microphone) {
    return PendingUploadStore::shared().preserve(context, video, spoken, microphone, std::nullopt);
  };
  env.removeLocalCopy = [](const std::string& id) { PendingUploadStore::shared().remove(id); };
  env.setLastError = [](const std::string& error, const std::string& id) {
    PendingUploadStore::shared().setLastError(error, id);
  };
  env.setAwaitingDecisionReason = [](const std::optional<std::string>& reason,
                                     const std::string& id) {
    PendingUploadStore::shared().setAwaitingDecisionReason(reason, id);
  };
  // Only the main thread writes the state, so reading and then writing it
  // is as good as one locked step.
  env.updateActiveUploadState = [](const auto& change) {
    auto& store = PendingUploadStore::shared();
    store.setActiveUploadState(change(store.activeUploadState()));
  };

  env.refreshUploadTargets = [](const std::string& teamId, const std::string& recordingId) {
    return RecordingAPIService::shared().refreshUploadTargets(teamId, recordingId);
  };
  env.makeContext = [](const PendingUploadEntry& entry,
                       const std::optional<json::Json::object_t>& extra,
                       std::shared_ptr<RecordingSession> session) {
    return PendingUploadCoordinator::makeContext(entry, extra, std::move(session),
                                                 pendingUploadEnvironment());
  };
  env.complete = [completion](RecordingUploadContext& context, const Path& video,
                              const OptionalPath& spoken, const OptionalPath& microphone,
                              RecordingCompletion::ProgressHandler progress,
                              RecordingCompletion::SpeedHandler speed) {
    return completion->handleRecordingCompletion(context, video, spoken, microphone,
                                                 std::move(progress), std::move(speed));
  };
  env.reportFailure = [](const std::exception_ptr& error, const std::string& phase,
                         const std::string& teamId, const std::string& recordingId,
                         std::chrono::system_clock::time_point) {
    if (teamId.empty() || recordingId.empty()) {
      Logger::warning("Failure report of phase " + phase + " skipped: no team or recording id");
      return;
    }
    RecordingAPIService::shared().reportFailure(teamId, recordingId, localizedDescription(error),
                                                phase);
  };
  env.cancelRecording = [](const std::string& teamId, const std::string& recordingId) {
    RecordingAPIService::shared().cancel(teamId, recordingId);
  };
  env.abortUploads = [](const std::shared_ptr<RecordingUploadContext>& context) {
    for (auto& [track, live] : context->takeAllLiveSessions()) {
      if (live) live->cancelPolling();
    }
    const auto targets = context->targets();
    auto abort = [&](MultipartUploadKind kind, const std::optional<MultipartUploadHandle>& handle) {
      if (!handle) return;
      RecordingAPIService::shared().abortMultipart(kind, context->teamId(), context->recordingId(),
                                                   handle->upload_id, handle->s3_key);
    };
    abort(MultipartUploadKind::mainVideo, targets.mainVideo);
    abort(MultipartUploadKind::aiInferenceVideo, targets.aiInferenceVideo);
    abort(MultipartUploadKind::cameraVideo, targets.cameraVideo);
  };
  env.cleanupTempFiles = [](const std::string& id) {
    TempFileManager::shared().cleanupTempFiles(id);
  };

  env.beginUploadActivity = [protection] { protection->beginUploadActivity(); };
  env.endUploadActivity = [protection] {
    protection->endUploadActivity();
    // The upload's buffers and the recording's last objects are gone.
    returnFreeHeapPages();
  };
  env.announce = [windows](const std::string& text, bool highPriority) {
    if (const auto* w = windows(); w && w->announce) w->announce(text, highPriority);
  };
  env.openURL = [urls](const std::string& url, std::function<void(bool)> done) {
    urls->open(url, std::move(done));
  };
  env.copyToPasteboard = [windows](const std::string& text) {
    if (const auto* w = windows(); w && w->copyToPasteboard) w->copyToPasteboard(text);
  };
  env.showFile = [windows](const Path& file, std::function<void(bool)> done) {
    if (const auto* w = windows(); w && w->showFile) w->showFile(file, std::move(done));
  };
  env.setAppUploadProgress = [windows](std::optional<double> progress) {
    if (const auto* w = windows(); w && w->setAppUploadProgress) w->setAppUploadProgress(progress);
  };
  env.addRecentRecording = [windows](const std::string& id, const std::string& title,
                                     std::optional<int> durationSeconds, const std::string& url) {
    if (const auto* w = windows(); w && w->addRecentRecording)
      w->addRecentRecording(id, title, durationSeconds, url);
  };
  env.openRecordingWhenUploaded = [&defaults] {
    // On unless the user turned it off.
    const auto value = defaults.object("openRecordingWhenUploaded");
    const auto on = value ? value->asBool() : std::nullopt;
    return on.value_or(true);
  };
  env.isRecordingLive = [sessions] { return isLiveRecordingPhase(sessions->live.value().phase); };
  env.isSetupWindowVisible = [windows] {
    const auto* w = windows();
    return w && w->isSetupWindowVisible && w->isSetupWindowVisible();
  };
  env.showSetupWindow = [windows] {
    if (const auto* w = windows(); w && w->showSetupWindow) w->showSetupWindow();
  };
  env.showSignInWindow = [windows] {
    if (const auto* w = windows(); w && w->showSignInWindow) w->showSignInWindow();
  };
  env.videoDurationSeconds = [durations](const Path& video) {
    try {
      return durations->durationSeconds(video);
    } catch (...) {
      return 0.0;
    }
  };
  env.deviceKind = [windows](const std::string& id) {
    const auto* w = windows();
    return w && w->deviceKind ? w->deviceKind(id) : std::nullopt;
  };
  env.appVersion = [] { return AppBuildInfo::version(); };
  env.buildNumber = [] { return AppBuildInfo::buildNumber().value_or("1"); };
  env.shortDate = [windows](std::chrono::system_clock::time_point date) {
    const auto* w = windows();
    return w && w->shortDate ? w->shortDate(date) : shortLocalDate(date);
  };
  return env;
}

RecordingFailureReport::Neighbours failureReportNeighbours() {
  RecordingFailureReport::Neighbours n;
  n.logExcerpt = [](RecordingFailureReport::WallTime since, std::size_t maxLines) {
    return Logger::shared().recentLogExcerpt(since, maxLines);
  };
  n.send = [](const std::string& teamId, const std::string& recordingId, const std::string& message,
              const std::string& phase, const std::optional<std::string>& logData) {
    RecordingAPIService::shared().reportFailure(teamId, recordingId, message, phase, logData);
  };
  return n;
}

RecordingAPIManager::Neighbours recordingAPINeighbours(ProgramAccount& account,
                                                       RecordingState& state,
                                                       std::function<void()> clearTargetSelection) {
  RecordingAPIManager::Neighbours n;
  n.service = []() -> RecordingAPIService& { return RecordingAPIService::shared(); };
  n.users = [&users = account.users()]() -> UserEndpoints& { return users; };
  n.state = [&state]() -> RecordingState& { return state; };
  n.setPendingStartNotice = [&workspaces =
                                 account.workspaces()](std::optional<std::string> message) {
    workspaces.setPendingStartNotice(std::move(message));
  };
  n.refreshWorkspaces = [&workspaces = account.workspaces()] { workspaces.refresh(); };
  n.clearTargetSelection = std::move(clearTargetSelection);
  return n;
}

RecordingResourceManager::Neighbours resourceNeighbours(
    ProgramSession& session, std::function<void()> cancelAIInference,
    std::function<void()> removeLiveRecordingControls) {
  RecordingResourceManager::Neighbours n;
  n.state = [&state = session.state]() -> RecordingState& { return state; };
  n.disableProtections = [protection = session.protection] {
    protection->disableRecordingProtections();
  };
  n.forceDisableProtections = [protection = session.protection] {
    protection->forceDisableProtections();
  };
  n.cleanupTempFiles = [](const std::string& id) {
    TempFileManager::shared().cleanupTempFiles(id);
  };
  n.cancelAudioRecorder = [](AudioRecorder& recorder) {
    if (auto* microphone = dynamic_cast<MicrophoneRecorder*>(&recorder)) microphone->cancel();
  };
  n.cancelAIInferenceRecorder = std::move(cancelAIInference);
  n.cancelCameraRecorder = [](CameraRecorder& recorder) { recorder.cancelRecording(); };
  n.clearLiveRecordingUIFlag = [] { ScreenRecordingOperation::clearLiveRecordingUIFlag(); };
  n.removeLiveRecordingControls = std::move(removeLiveRecordingControls);
  return n;
}

RecordingErrorHandler::Neighbours errorHandlerNeighbours(
    ProgramSession& session, RecordingResourceManager& resources,
    RecordingErrorHandler::Presenter presenter) {
  RecordingErrorHandler::Neighbours n;
  n.state = [&state = session.state]() -> RecordingState& { return state; };
  n.sessions = [sessions = session.sessions]() -> RecordingSessionCenter& { return *sessions; };
  n.resources = [&resources]() -> RecordingResourceManager& { return resources; };
  n.presenter = std::move(presenter);
  return n;
}

}  // namespace quendix::app
