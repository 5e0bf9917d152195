#include "ProgramDeviceRecording.h"

#include <exception>
#include <filesystem>
#include <source_location>
#include <utility>

#include "ProgramEngine.h"
#include "ProgramSession.h"
#include "RecordingAssembly.h"
#include "Services/Recording/RecordingAPIManager.h"
#include "Services/Recording/RecordingErrorHandler.h"
#include "Services/Recording/RecordingManager.h"
#include "Services/Recording/RecordingManagerServices.h"
#include "api/APIError.h"
#include "capture/camera/DeviceCaptureDiscovery.h"
#include "capture/camera/DeviceRecordingOperation.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "platform/audio/linux/FfmpegAacFileWriter.h"
#include "platform/camera/linux/ReplayDeviceCaptureSessions.h"
#include "platform/video_writer/linux/FfmpegAssetWriter.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingManagerError.h"
#include "upload/RecordingAPIService.h"
#include "upload/multipart/LiveMultipartUploadSession.h"

namespace quendix::app {
namespace {

using Lifecycle = DeviceDiscoveryLifecycle::Reason;

Lifecycle lifecycleReason(ProgramDeviceRecording::Reason reason) {
  return reason == ProgramDeviceRecording::Reason::launcher ? Lifecycle::launcher
                                                            : Lifecycle::recording;
}

// Whether the failure is the service refusing this version of the program.
bool isUpdateRequired(std::exception_ptr error) {
  if (const auto e = errorOf<APIError>(error)) return e->kind() == APIError::Kind::updateRequired;
  if (const auto e = errorOf<RecordingManagerError>(error)) {
    return e->underlyingError() && isUpdateRequired(e->underlyingError());
  }
  return false;
}

}  // namespace

// Everything a device recording reaches, kept while a start or a recording
// may still use it.
struct ProgramDeviceRecording::Parts {
  ProgramSession& session;
  RecordingState& state = session.state;
  // The program's one discovery, shared with nothing else but kept here
  // while a start or a recording may still use it.
  std::shared_ptr<DeviceCaptureDiscovery> discoveryOwner;
  DeviceCaptureDiscovery& discovery = *discoveryOwner;
  // Which of the launcher and a recording want the discovery running.
  const std::shared_ptr<DeviceDiscoveryLifecycle> lifecycle =
      DeviceDiscoveryLifecycle::make(discoveryOwner);
  ReplayDeviceCaptureSessions sessions{ReplayDeviceCaptureSessions::configuredReplayVideo()};
  FfmpegAacFileWriterFactory aac;
  // The program's upload side: the temporary folders and the live upload's
  // service.
  const ProgramUploads uploads;
  // The program's one set of recording services, shared with screen
  // recordings (its too-short notice goes to the upload cards).
  RecordingServices& program;
  RecordingAPIManager api;
  std::shared_ptr<DeviceRecordingServices> services = std::make_shared<DeviceRecordingServices>();

  Parts(ProgramSession& programSession, RecordingServices& recordingServices,
        const ProgramUploads& programUploads, RecordingAPIManager::Neighbours neighbours,
        std::shared_ptr<DeviceCaptureDiscovery> made)
      : session(programSession),
        discoveryOwner(std::move(made)),
        uploads(programUploads),
        program(recordingServices),
        api(std::move(neighbours)) {
    auto& s = *services;
    s.state = &state;
    s.center = session.sessions.get();
    s.discovery = &discovery;
    s.captureSessions = &sessions;
    s.recorderEnvironment = {
        [](const std::filesystem::path& url, AssetWriter::FileType type) {
          return std::shared_ptr<AssetWriter>(FfmpegAssetWriter::make(url, type));
        },
        &aac};
    s.onMain = [](const std::function<void()>& block) { DispatchQueue::main().sync(block); };
    s.createTempFile = [tempFiles = uploads.tempFiles.get()](std::string_view name,
                                                             std::string_view extension,
                                                             std::string_view recordingId) {
      return tempFiles->createTempFile(name, extension, recordingId);
    };
    s.cleanupTempFiles = [this](const std::string& id) { program.cleanupTempFiles(id); };
    s.writeSessionMarker = [this](const RecordingSessionMarker& marker) {
      program.writeSessionMarker(marker);
    };
    s.signedInUserId = [this] { return program.signedInUserId(); };
    s.beginRecordingType = [this](const std::string&, const std::string&) {
      state.clearUploadTargets(true);
    };
    // A web link's workspace counts only for the user it was made for.
    s.handOffTeamId = [this]() -> std::optional<std::string> {
      const auto handOff = program.handOff();
      if (!handOff || !handOff->teamId) return std::nullopt;
      if (handOff->userId && handOff->userId != program.signedInUserId()) return std::nullopt;
      return handOff->teamId;
    };
    s.clearHandOff = [this] { program.clearHandOff(); };
    s.fetchCurrentTeam = [this] { return api.fetchCurrentTeam(); };
    s.startSession = [this](const std::string& teamId, const std::string& type,
                            const std::string& details, const json::Json& extra) {
      // The marker goes to disk as soon as the answer is read: a program
      // killed from then on leaves it for the next launch to cancel the
      // recording.
      const auto userId = program.signedInUserId();
      const auto started = api.startSession(
          teamId, type, details,
          [this, userId](const RecordingAPIManager::StartedSession& opened) {
            program.writeSessionMarker(RecordingSessionMarker::make(
                opened.recordingId, opened.teamId, userId, std::nullopt));
          },
          extra.get<json::Json::object_t>());
      return DeviceRecordingServices::StartAnswer{started.teamId, started.recordingId,
                                                  started.captureSource};
    };
    s.cancelStartedRecording = [this](const std::string& teamId) {
      const auto id = state.userDefaults.stringForKey(std::string(RecordingState::kRecordingIdKey));
      api.cancelCurrentRecording(teamId);
      if (id) program.removeRecordingDirectory(*id);
    };
    s.startMainVideoLiveUpload = [this](const std::filesystem::path& video) {
      const auto handle = state.mainVideoUpload;
      const auto id = state.userDefaults.stringForKey(std::string(RecordingState::kRecordingIdKey));
      if (!handle || !handle->isUsable() || !state.currentTeamId || !id) return false;
      auto live = LiveMultipartUploadSession::make(MultipartUploadKind::mainVideo,
                                                   *state.currentTeamId, *id, handle->upload_id,
                                                   handle->s3_key, video, uploads.service.get());
      state.mainVideoLiveUploadSession = live;
      live->startPolling();
      return true;
    };
    s.cancelMainVideoLiveUpload = [this] {
      if (state.mainVideoLiveUploadSession) state.mainVideoLiveUploadSession->cancelPolling();
      state.mainVideoLiveUploadSession.reset();
    };
    s.enableProtections = [protection = session.protection] {
      protection->enableRecordingProtections();
    };
    s.disableProtections = [protection = session.protection] {
      protection->disableRecordingProtections();
    };
    s.observeSleep = [protection = session.protection](std::function<void()> handler) {
      return protection->observeSleep(
          [handler = std::move(handler)] { DispatchQueue::main().async(handler); });
    };
    s.startTimeLimit = [this] { program.startTimeLimit(); };
    s.finishRecording = [this](const DeviceCaptureError& error) {
      session.manager().finishRecording(std::make_exception_ptr(error));
    };
    // The microphone comes with `connectMicrophone`; this desktop announces
    // no sleep to the program.
  }
};

ProgramDeviceRecording::ProgramDeviceRecording(ProgramSession& session, RecordingServices& services,
                                               const ProgramUploads& uploads,
                                               RecordingAPIManager::Neighbours api,
                                               std::shared_ptr<DeviceCaptureDiscovery> discovery)
    : parts_(std::make_shared<Parts>(session, services, uploads, std::move(api),
                                     std::move(discovery))) {}

ProgramDeviceRecording::~ProgramDeviceRecording() = default;

DeviceCaptureAvailability ProgramDeviceRecording::availability() const {
  return parts_->discovery.availability.value();
}

std::vector<DeviceCaptureDevice> ProgramDeviceRecording::devices() const {
  return parts_->discovery.devices.value();
}

void ProgramDeviceRecording::beginDiscovery(Reason reason) {
  parts_->lifecycle->begin(lifecycleReason(reason));
}

void ProgramDeviceRecording::endDiscovery(Reason reason) {
  parts_->lifecycle->end(lifecycleReason(reason));
}

void ProgramDeviceRecording::refresh() {
  parts_->discovery.refresh();
}

std::vector<Subscription> ProgramDeviceRecording::follow(std::function<void()> changed) {
  auto call = [changed = std::move(changed)](const auto&) { DispatchQueue::main().async(changed); };
  std::vector<Subscription> subscriptions;
  subscriptions.push_back(parts_->discovery.availability.subscribeToChanges(call));
  subscriptions.push_back(parts_->discovery.devices.subscribeToChanges(call));
  return subscriptions;
}

void ProgramDeviceRecording::connectMicrophone(RecordingAssembly& recordings) {
  recordings.connectDeviceMicrophone(*parts_->services);
}

std::vector<std::string> ProgramDeviceRecording::portsMissing() const {
  return parts_->services->missing();
}

void ProgramDeviceRecording::requestCameraAccess(std::function<void(bool)> done) {
  Task<>::detached([parts = parts_, done = std::move(done)](std::stop_token) {
    const bool granted = parts->discovery.requestCameraAccess();
    DispatchQueue::main().async([done, granted] { done(granted); });
  });
}

void ProgramDeviceRecording::start(const std::string& deviceId,
                                   std::function<void(std::optional<StartFailure>)> done) {
  Task<>::detached([parts = parts_, deviceId, done = std::move(done)](std::stop_token) {
    std::optional<StartFailure> failure;
    try {
      device_recording_operation::startRecording(deviceId, parts->services);
    } catch (...) {
      // The same details as a refused screen start copies.
      const auto error = std::current_exception();
      const auto text = errorText(error);
      const auto where = std::source_location::current();
      const std::string at = std::filesystem::path(where.file_name()).filename().string() + ":" +
                             std::to_string(where.line());
      failure = StartFailure{
          text.description,
          RecordingErrorHandler::startErrorDetails(text.description, at, text.recovery),
          isUpdateRequired(error)};
    }
    DispatchQueue::main().async([done, failure] { done(failure); });
  });
}

}  // namespace quendix::app
