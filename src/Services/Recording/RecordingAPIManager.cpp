#include "Services/Recording/RecordingAPIManager.h"

#include <exception>
#include <utility>

#include "account/UserEndpoints.h"
#include "api/APIError.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "recording_session/RecordingManagerError.h"
#include "recording_session/RecordingState.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/pending/RecordingUploadContext.h"

namespace quendix {

namespace {

// Runs `call`, turning a service error into the recording error around it.
template <typename F>
auto wrapServiceErrors(F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const APIError&) {
    throw RecordingManagerError::apiError(std::current_exception());
  }
}

template <typename T>
std::shared_ptr<const T> shareOptional(const std::optional<T>& value) {
  return value ? std::make_shared<const T>(*value) : nullptr;
}

template <typename T>
std::optional<T> copyOf(const std::shared_ptr<const T>& value) {
  return value ? std::optional<T>(*value) : std::nullopt;
}

void replaceUploadTargets(RecordingState& state, const MultipartUploadHandle& mainVideo,
                          const MultipartUploadHandle& aiInferenceVideo,
                          const std::optional<MultipartUploadHandle>& cameraVideo,
                          const CompanionUploadUrls& companionUrls) {
  state.setUploadTargets(std::make_shared<const MultipartUploadHandle>(mainVideo),
                         std::make_shared<const MultipartUploadHandle>(aiInferenceVideo),
                         shareOptional(cameraVideo),
                         std::make_shared<const CompanionUploadUrls>(companionUrls));
}

// The workspace the service filed a recording under: the one it names, else
// the one asked for.
std::string filedTeamOf(const RecordingAPIService::StartRecordingData& data,
                        const std::string& asked) {
  return data.team_public_id && !data.team_public_id->empty() ? *data.team_public_id : asked;
}

}  // namespace

RecordingAPIManager::RecordingAPIManager(Neighbours neighbours)
    : neighbours_(std::move(neighbours)) {}

std::string RecordingAPIManager::fetchCurrentTeam() {
  return wrapServiceErrors([&] { return neighbours_.users().getCurrentUserTeam().publicId; });
}

RecordingAPIManager::StartedSession RecordingAPIManager::startSession(
    const std::string& teamId, const std::string& recordingTypeString,
    const std::string& recordingTypeDetails,
    const std::function<void(const StartedSession&)>& opened,
    const std::optional<ExtraParameters>& extraParameters) {
  RecordingAPIService::StartRecordingData data;
  try {
    data = neighbours_.service().start(
        teamId, recordingTypeString, recordingTypeDetails, extraParameters,
        // A copy: the answer may still be decoded after an abandoned wait.
        [opened, teamId](const RecordingAPIService::StartRecordingData& answer) {
          opened({filedTeamOf(answer, teamId), answer.recording_id, answer.capture_source});
        });
  } catch (const APIError&) {
    // The pickers must not stay up over a start that will not happen.
    const auto error = std::current_exception();
    performOn(DispatchQueue::main(), [this] {
      if (neighbours_.clearTargetSelection) neighbours_.clearTargetSelection();
    });
    throw RecordingManagerError::apiError(error);
  }

  replaceUploadTargets(neighbours_.state(), data.main_video, data.ai_inference_video_multipart,
                       data.camera_video_multipart, data.upload_urls);

  const std::string filedTeam = filedTeamOf(data, teamId);
  if (filedTeam != teamId) {
    Logger::info("Recording filed in workspace " + filedTeam + " (requested " + teamId + ")");
  }
  neighbours_.setPendingStartNotice(data.workspace_notice ? data.workspace_notice->message
                                                          : std::nullopt);
  if (data.team_name) neighbours_.refreshWorkspaces();
  return {filedTeam, data.recording_id, data.capture_source};
}

void RecordingAPIManager::refreshUploadTargets(const std::string& teamId,
                                               const std::string& recordingId) {
  const auto data = wrapServiceErrors(
      [&] { return neighbours_.service().refreshUploadTargets(teamId, recordingId); });
  replaceUploadTargets(neighbours_.state(), data.main_video, data.ai_inference_video_multipart,
                       data.camera_video_multipart, data.upload_urls);
}

void RecordingAPIManager::restartSession(const std::string& teamId,
                                         const std::string& recordingId) {
  wrapServiceErrors([&] { neighbours_.service().restart(teamId, recordingId); });
}

void RecordingAPIManager::cancelCurrentRecording(const std::string& teamId) {
  auto& state = neighbours_.state();
  const auto recordingId = state.userDefaults.stringForKey("recordingId");
  if (!recordingId) return;
  cancelServerRecording(teamId, *recordingId, copyOf(state.mainVideoUpload),
                        copyOf(state.aiInferenceVideoUpload), copyOf(state.cameraVideoUpload));
}

void RecordingAPIManager::cancelRecording(RecordingUploadContext& context) {
  for (auto& [track, session] : context.takeAllLiveSessions()) {
    if (session) session->cancelPolling();
  }
  const auto targets = context.targets();
  cancelServerRecording(context.teamId(), context.recordingId(), targets.mainVideo,
                        targets.aiInferenceVideo, targets.cameraVideo);
}

void RecordingAPIManager::cancelServerRecording(
    const std::string& teamId, const std::string& recordingId,
    const std::optional<MultipartUploadHandle>& mainVideoUpload,
    const std::optional<MultipartUploadHandle>& aiInferenceVideoUpload,
    const std::optional<MultipartUploadHandle>& cameraVideoUpload) {
  auto& service = neighbours_.service();
  {
    TaskGroup aborts;
    const std::pair<MultipartUploadKind, const std::optional<MultipartUploadHandle>*> uploads[] = {
        {MultipartUploadKind::mainVideo, &mainVideoUpload},
        {MultipartUploadKind::aiInferenceVideo, &aiInferenceVideoUpload},
        {MultipartUploadKind::cameraVideo, &cameraVideoUpload}};
    for (const auto& [kind, handle] : uploads) {
      if (!*handle) continue;
      aborts.add([&service, kind = kind, handle = **handle, teamId, recordingId](std::stop_token) {
        service.abortMultipart(kind, teamId, recordingId, handle.upload_id, handle.s3_key);
      });
    }
    aborts.waitForAll();
  }
  wrapServiceErrors([&] { service.cancel(teamId, recordingId); });
}

}  // namespace quendix
