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
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "recording_session/SystemProtectionManager.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/pending/PendingUploadStore.h"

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

std::shared_ptr<TempFileManager> programTempFiles(
    std::shared_ptr<const ProcessExecutableLookup> processes) {
  auto* manager =
      new TempFileManager(TempFileManager::defaultTemporaryDirectory(), nullptr, *processes);
  return std::shared_ptr<TempFileManager>(manager,
                                          [processes](TempFileManager* made) { delete made; });
}

PendingUploadCoordinator::Environment pendingUploadEnvironment(const ProgramUploads& uploads) {
  return {.refreshUploadTargets =
              [service = uploads.service.get()](const std::string& teamId,
                                                const std::string& recordingId) {
                return service->refreshUploadTargets(teamId, recordingId);
              },
          .resumeStoredUploads = [cards = uploads.cards.get()] { cards->resumeStoredUploads(); }};
}

namespace {

// The program windows' entry `port` while the windows are there, else
// `without` with the same arguments.
template <typename Port, typename Without>
auto throughWindows(UploadCardShell shell, Port UploadJobEnvironment::ProgramShell::*port,
                    Without without) {
  return [shell = std::move(shell), port, without](auto&&... arguments) {
    if (const auto& windows = *shell)
      return ((*windows).*port)(std::forward<decltype(arguments)>(arguments)...);
    return without(std::forward<decltype(arguments)>(arguments)...);
  };
}

}  // namespace

UploadJobEnvironment uploadJobEnvironment(ProgramAccount& account,
                                          NotificationCenter& notifications, UploadCardShell shell,
                                          std::shared_ptr<UrlOpener> urls,
                                          std::shared_ptr<MediaFileDuration> durations,
                                          UserDefaults& defaults,
                                          std::shared_ptr<const RecordingPreferences> preferences,
                                          std::shared_ptr<SystemProtectionManager> protection,
                                          std::shared_ptr<RecordingSessionCenter> sessions,
                                          std::shared_ptr<TempFileManager> tempFiles,
                                          std::shared_ptr<PendingUploadStore> store,
                                          std::shared_ptr<RecordingAPIService> service) {
  using Path = UploadJobEnvironment::Path;
  using OptionalPath = UploadJobEnvironment::OptionalPath;
  using Shell = UploadJobEnvironment::ProgramShell;
  auto completionEnvironment =
      RecordingCompletion::Environment::over(service, durations, *tempFiles);
  completionEnvironment.isEventIndexingEnabled = [preferences] {
    return preferences->isEventIndexingEnabled();
  };
  const auto completion = std::make_shared<RecordingCompletion>(std::move(completionEnvironment));
  // A kept recording's context needs only fresh targets: it resumes no cards.
  const PendingUploadCoordinator::Environment keptUploads{
      .refreshUploadTargets =
          [service](const std::string& teamId, const std::string& recordingId) {
            return service->refreshUploadTargets(teamId, recordingId);
          },
      .resumeStoredUploads = {}};
  const auto nothing = [](auto&&...) {};
  return {
      .isSignedIn = [&auth = account.auth()] { return auth.isSignedIn(); },
      .currentUserId = [&auth = account.auth()] { return auth.userId(); },
      .isOnline = [&network = account.network()] { return network.isOnline().value(); },
      .webBase = [webBase = account.webBase()] { return webBase; },
      .destinationText =
          [&workspaces = account.workspaces()] {
            return UploadCardController::destinationText(workspaces.target.value());
          },
      .notifications = &notifications,
      .allEntries = [store] { return store->allEntries(); },
      .hasEntry = [store](const std::string& id) { return store->hasEntry(id); },
      .preserve =
          [store](const RecordingUploadContext& context, const Path& video,
                  const OptionalPath& spoken, const OptionalPath& microphone) {
            return store->preserve(context, video, spoken, microphone, std::nullopt);
          },
      .removeLocalCopy = [store](const std::string& id) { store->remove(id); },
      .setLastError = [store](const std::string& error,
                              const std::string& id) { store->setLastError(error, id); },
      .setAwaitingDecisionReason =
          [store](const std::optional<std::string>& reason, const std::string& id) {
            store->setAwaitingDecisionReason(reason, id);
          },
      // Only the main thread writes the state, so reading and then writing it
      // is as good as one locked step.
      .updateActiveUploadState =
          [store](const auto& change) {
            store->setActiveUploadState(change(store->activeUploadState()));
          },
      .refreshUploadTargets = keptUploads.refreshUploadTargets,
      .makeContext =
          [keptUploads](const PendingUploadEntry& entry,
                        const std::optional<json::Json::object_t>& extra,
                        std::shared_ptr<RecordingSession> session) {
            return PendingUploadCoordinator::makeContext(entry, extra, std::move(session),
                                                         keptUploads);
          },
      .complete =
          [completion](RecordingUploadContext& context, const Path& video,
                       const OptionalPath& spoken, const OptionalPath& microphone,
                       RecordingCompletion::ProgressHandler progress,
                       RecordingCompletion::SpeedHandler speed) {
            return completion->handleRecordingCompletion(context, video, spoken, microphone,
                                                         std::move(progress), std::move(speed));
          },
      .reportFailure =
          [service](const std::exception_ptr& error, const std::string& phase,
                    const std::string& teamId, const std::string& recordingId,
                    std::chrono::system_clock::time_point) {
            if (teamId.empty() || recordingId.empty()) {
              Logger::warning("Failure report of phase " + phase +
                              " skipped: no team or recording id");
              return;
            }
            service->reportFailure(teamId, recordingId, localizedDescription(error), phase);
          },
      .cancelRecording =
          [service](const std::string& teamId, const std::string& recordingId) {
            service->cancel(teamId, recordingId);
          },
      .abortUploads =
          [service](const std::shared_ptr<RecordingUploadContext>& context) {
            for (auto& [track, live] : context->takeAllLiveSessions()) {
              if (live) live->cancelPolling();
            }
            const auto targets = context->targets();
            auto abort = [&](MultipartUploadKind kind,
                             const std::optional<MultipartUploadHandle>& handle) {
              if (!handle) return;
              service->abortMultipart(kind, context->teamId(), context->recordingId(),
                                      handle->upload_id, handle->s3_key);
            };
            abort(MultipartUploadKind::mainVideo, targets.mainVideo);
            abort(MultipartUploadKind::aiInferenceVideo, targets.aiInferenceVideo);
            abort(MultipartUploadKind::cameraVideo, targets.cameraVideo);
          },
      .cleanupTempFiles = [tempFiles](const std::string& id) { tempFiles->cleanupTempFiles(id); },
      .beginUploadActivity = [protection] { protection->beginUploadActivity(); },
      .endUploadActivity =
          [protection] {
            protection->endUploadActivity();
            // The upload's buffers and the recording's last objects are gone.
            returnFreeHeapPages();
          },
      .announce = throughWindows(shell, &Shell::announce, nothing),
      .openURL = [urls](const std::string& url,
                        std::function<void(bool)> done) { urls->open(url, std::move(done)); },
      .copyToPasteboard = throughWindows(shell, &Shell::copyToPasteboard, nothing),
      .showFile = throughWindows(shell, &Shell::showFile, nothing),
      .setAppUploadProgress = throughWindows(shell, &Shell::setAppUploadProgress, nothing),
      .addRecentRecording = throughWindows(shell, &Shell::addRecentRecording, nothing),
      .openRecordingWhenUploaded =
          [&defaults] {
            // On unless the user turned it off.
            const auto value = defaults.object("openRecordingWhenUploaded");
            const auto on = value ? value->asBool() : std::nullopt;
            return on.value_or(true);
          },
      .isRecordingLive =
          [sessions] { return isLiveRecordingPhase(sessions->live.value().phase); },
      .isSetupWindowVisible =
          throughWindows(shell, &Shell::isSetupWindowVisible, [] { return false; }),
      .showSetupWindow = throughWindows(shell, &Shell::showSetupWindow, nothing),
      .showSignInWindow = throughWindows(shell, &Shell::showSignInWindow, nothing),
      .videoDurationSeconds =
          [durations](const Path& video) {
            try {
              return durations->durationSeconds(video);
            } catch (...) {
              Logger::warning("The length of " + video.string() + " could not be read: " +
                              localizedDescription(std::current_exception()));
              return 0.0;
            }
          },
      .deviceKind =
          throughWindows(shell, &Shell::deviceKind,
                         [](const std::string&) -> std::optional<UploadJobEnvironment::DeviceKind> {
                           return std::nullopt;
                         }),
      .appVersion = [] { return AppBuildInfo::version(); },
      .buildNumber = [] { return AppBuildInfo::buildNumber().value_or("1"); },
      .shortDate = throughWindows(shell, &Shell::shortDate, shortLocalDate),
  };
}

RecordingFailureReport::Neighbours failureReportNeighbours(
    std::shared_ptr<RecordingAPIService> service) {
  RecordingFailureReport::Neighbours n;
  n.logExcerpt = [](RecordingFailureReport::WallTime since, std::size_t maxLines) {
    return Logger::shared().recentLogExcerpt(since, maxLines);
  };
  n.send = [service](const std::string& teamId, const std::string& recordingId,
                     const std::string& message, const std::string& phase,
                     const std::optional<std::string>& logData) {
    service->reportFailure(teamId, recordingId, message, phase, logData);
  };
  return n;
}

RecordingAPIManager::Neighbours recordingAPINeighbours(ProgramAccount& account,
                                                       RecordingState& state,
                                                       std::shared_ptr<RecordingAPIService> service,
                                                       std::function<void()> clearTargetSelection) {
  RecordingAPIManager::Neighbours n;
  n.service = [service]() -> RecordingAPIService& { return *service; };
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
    ProgramSession& session, std::shared_ptr<TempFileManager> tempFiles,
    std::function<void()> cancelAIInference, std::function<void()> removeLiveRecordingControls) {
  RecordingResourceManager::Neighbours n;
  n.state = [&state = session.state]() -> RecordingState& { return state; };
  n.disableProtections = [protection = session.protection] {
    protection->disableRecordingProtections();
  };
  n.forceDisableProtections = [protection = session.protection] {
    protection->forceDisableProtections();
  };
  n.cleanupTempFiles = [tempFiles](const std::string& id) { tempFiles->cleanupTempFiles(id); };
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
