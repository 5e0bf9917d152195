#include "Services/Recording/RecordingUploadContextFactory.h"

#include <utility>

#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "recording_session/AudioRecorder.h"
#include "recording_session/RecordingState.h"
#include "upload/multipart/LiveMultipartUploadSession.h"

namespace quendix {

namespace {

template <typename T>
std::optional<T> copyOf(const std::shared_ptr<const T>& value) {
  return value ? std::optional<T>(*value) : std::nullopt;
}

}  // namespace

std::shared_ptr<RecordingUploadContext> makeRecordingUploadContext(
    RecordingState& state, std::shared_ptr<RecordingSession> session,
    std::optional<double> microphoneOffsetSeconds, std::optional<std::string> userId) {
  using Track = RecordingUploadContext::Track;
  const auto recordingId = state.userDefaults.stringForKey("recordingId");
  if (!recordingId || recordingId->empty()) return nullptr;
  if (!state.currentTeamId || state.currentTeamId->empty()) return nullptr;

  RecordingUploadContext::LiveSessions live;
  const std::pair<Track, std::shared_ptr<LiveMultipartUploadSession>*> held[] = {
      {Track::mainVideo, &state.mainVideoLiveUploadSession},
      {Track::aiInferenceVideo, &state.aiInferenceLiveUploadSession},
      {Track::cameraVideo, &state.cameraVideoLiveUploadSession}};
  for (const auto& [track, field] : held) {
    if (*field) live.emplace(track, std::move(*field));
    field->reset();
  }

  RecordingUploadContext::Fields fields;
  fields.recordingId = *recordingId;
  fields.teamId = *state.currentTeamId;
  fields.userId = std::move(userId);
  fields.startedAt = state.recordingStartedAt.value_or(Clock::current().wallNow());
  fields.rawEvents = state.capturedRawEvents.value_or(std::vector<TrackedEventData>{});
  fields.viewport = state.storedViewportDimensions;
  fields.microphoneWasEnabled = state.microphoneWasEnabledForSession.load() ||
                                (state.audioRecorder && state.audioRecorder->isRecordingEnabled());
  fields.systemAudioUrl = state.systemAudioUrl;
  fields.aiInferenceVideoUrl = state.aiInferenceVideoUrl;
  fields.cameraVideoUrl = state.cameraVideoUrl;
  // Parameters left by another recording's device capture are never sent.
  if (state.deviceCaptureComplete && state.deviceCaptureComplete->recordingId == *recordingId &&
      state.deviceCaptureComplete->parameters.is_object()) {
    fields.extraCompleteParameters =
        state.deviceCaptureComplete->parameters.get<json::Json::object_t>();
  }
  fields.microphoneOffsetSeconds = microphoneOffsetSeconds;
  fields.session = std::move(session);

  RecordingUploadContext::Targets targets{
      copyOf(state.mainVideoUpload), copyOf(state.aiInferenceVideoUpload),
      copyOf(state.cameraVideoUpload), copyOf(state.companionUploadUrls)};
  return std::make_shared<RecordingUploadContext>(std::move(fields), std::move(targets),
                                                  std::move(live));
}

}  // namespace quendix
