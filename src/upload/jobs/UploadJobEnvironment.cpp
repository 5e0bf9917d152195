#include "upload/jobs/UploadJobEnvironment.h"

#include <ctime>

#include "account/AuthService.h"
#include "account/NetworkStatus.h"
#include "account/WorkspaceTargetStore.h"
#include "api/APIEnvironment.h"
#include "foundation/AppBuildInfo.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "logging/PortCheck.h"
#include "platform/files/MediaFileDuration.h"
#include "platform/system_info/UrlOpener.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/SystemProtectionManager.h"
#include "upload/RecordingAPIService.h"
#include "upload/jobs/UploadCardController.h"
#include "upload/pending/PendingUploadCoordinator.h"

namespace quendix {

namespace {

// "16 Dec, 10:07" in local time.
std::string shortLocalDate(std::chrono::system_clock::time_point date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  if (std::strftime(text, sizeof text, "%-d %b, %H:%M", &local) == 0) return "Recording";
  return text;
}

UploadJobEnvironment::ProgramShell& programShell() {
  static UploadJobEnvironment::ProgramShell shell;
  return shell;
}

}  // namespace

bool isLiveRecordingPhase(std::optional<RecordingSession::Phase> phase) {
  using P = RecordingSession::Phase;
  return phase && (*phase == P::preparing || *phase == P::countdown || *phase == P::recording ||
                   *phase == P::paused || *phase == P::finishing);
}

UploadJobEnvironment UploadJobEnvironment::program() {
  UploadJobEnvironment env;
  env.isSignedIn = [] { return AuthService::shared().isSignedIn(); };
  env.currentUserId = [] { return AuthService::shared().userId(); };
  env.isOnline = [] { return NetworkStatus::shared().isOnline().value(); };
  env.webBase = [] { return APIEnvironment::shared()->webBase(); };
  env.destinationText = [] {
    return UploadCardController::destinationText(WorkspaceTargetStore::shared().target.value());
  };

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
    return PendingUploadCoordinator::makeContext(entry, extra, std::move(session));
  };
  env.complete = [](RecordingUploadContext& context, const Path& video, const OptionalPath& spoken,
                    const OptionalPath& microphone, RecordingCompletion::ProgressHandler progress,
                    RecordingCompletion::SpeedHandler speed) {
    return RecordingCompletion::shared().handleRecordingCompletion(
        context, video, spoken, microphone, std::move(progress), std::move(speed));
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
  env.cleanupTempFiles = [](const std::string& id) { TempFileManager::shared().cleanupTempFiles(id); };

  env.beginUploadActivity = [] { SystemProtectionManager::shared().beginUploadActivity(); };
  env.endUploadActivity = [] { SystemProtectionManager::shared().endUploadActivity(); };
  env.announce = [](const std::string& text, bool highPriority) {
    if (programShell().announce) programShell().announce(text, highPriority);
  };
  env.openURL = [](const std::string& url, std::function<void(bool)> done) {
    UrlOpener::system()->open(url, std::move(done));
  };
  env.copyToPasteboard = [](const std::string& text) {
    if (programShell().copyToPasteboard) programShell().copyToPasteboard(text);
  };
  env.showFile = [](const Path& file, std::function<void(bool)> done) {
    if (programShell().showFile) programShell().showFile(file, std::move(done));
  };
  env.setAppUploadProgress = [](std::optional<double> progress) {
    if (programShell().setAppUploadProgress) programShell().setAppUploadProgress(progress);
  };
  env.addRecentRecording = [](const std::string& id, const std::string& title,
                              std::optional<int> durationSeconds, const std::string& url) {
    if (programShell().addRecentRecording)
      programShell().addRecentRecording(id, title, durationSeconds, url);
  };
  env.openRecordingWhenUploaded = [] {
    // On unless the user turned it off.
    const auto value = UserDefaults::standard().object("openRecordingWhenUploaded");
    const auto on = value ? value->asBool() : std::nullopt;
    return on.value_or(true);
  };
  env.isRecordingLive = [] {
    return isLiveRecordingPhase(RecordingSessionCenter::shared().live.value().phase);
  };
  env.isSetupWindowVisible = [] {
    return programShell().isSetupWindowVisible && programShell().isSetupWindowVisible();
  };
  env.showSetupWindow = [] {
    if (programShell().showSetupWindow) programShell().showSetupWindow();
  };
  env.showSignInWindow = [] {
    if (programShell().showSignInWindow) programShell().showSignInWindow();
  };
  env.videoDurationSeconds = [](const Path& video) {
    try {
      return MediaFileDuration::system()->durationSeconds(video);
    } catch (...) {
      return 0.0;
    }
  };
  env.deviceKind = [](const std::string& id) {
    return programShell().deviceKind ? programShell().deviceKind(id) : std::nullopt;
  };
  env.appVersion = [] { return AppBuildInfo::version(); };
  env.buildNumber = [] { return AppBuildInfo::buildNumber().value_or("1"); };
  env.shortDate = [](std::chrono::system_clock::time_point date) {
    return programShell().shortDate ? programShell().shortDate(date) : shortLocalDate(date);
  };
  return env;
}

std::vector<std::string> UploadJobEnvironment::ProgramShell::missing() const {
  return PortCheck()
      .require(announce, "announce")
      .require(copyToPasteboard, "copyToPasteboard")
      .require(isSetupWindowVisible, "isSetupWindowVisible")
      .require(showSetupWindow, "showSetupWindow")
      .require(showSignInWindow, "showSignInWindow")
      .require(showFile, "showFile")
      .require(setAppUploadProgress, "setAppUploadProgress")
      .require(addRecentRecording, "addRecentRecording")
      .require(deviceKind, "deviceKind")
      .require(shortDate, "shortDate")
      .missing();
}

void UploadJobEnvironment::installProgramShell(ProgramShell shell) {
  programShell() = std::move(shell);
}

}  // namespace quendix
