#include "upload/pending/PendingUploadCoordinator.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "events/EventJson.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "foundation/Files.h"
#include "logging/Logger.h"
#include "recording_session/RecordingManagerError.h"

namespace quendix {

namespace {

std::optional<std::filesystem::path> keptFile(const std::filesystem::path& directory,
                                              const std::optional<std::string>& name) {
  if (!name || name->empty()) return std::nullopt;
  return directory / *name;
}

std::vector<TrackedEventData> readRawEvents(const std::filesystem::path& directory,
                                            const std::string& name) {
  if (name.empty()) return {};
  try {
    return events::decodeEvents(files::readFile(directory / name));
  } catch (const std::exception&) {
    return {};  // the upload goes on without the events
  }
}

std::optional<json::Json::object_t> storedExtraParameters(
    const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) return std::nullopt;
  try {
    const json::Json value =
        json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!value.is_object()) return std::nullopt;
    return value.get<json::Json::object_t>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::shared_ptr<RecordingUploadContext> PendingUploadCoordinator::makeContext(
    const PendingUploadEntry& entry,
    const std::optional<json::Json::object_t>& extraCompleteParameters,
    std::shared_ptr<RecordingSession> session, const Environment& environment) {
  const PendingUploadManifest manifest = entry.manifest;
  const std::filesystem::path& directory = entry.directory;

  std::error_code error;
  if (!std::filesystem::exists(directory / manifest.videoFile, error)) {
    throw RecordingManagerError::recordingCompletionFailed("The local copy has no video file");
  }

  RefreshUploadTargetsData fresh;
  try {
    fresh = environment.refreshUploadTargets(manifest.teamId, manifest.recordingId);
  } catch (...) {
    Logger::error("PendingUploadCoordinator: could not resume " + manifest.recordingId + ": " +
                  localizedDescription(std::current_exception()));
    throw;
  }

  RecordingUploadContext::Fields fields;
  fields.recordingId = manifest.recordingId;
  fields.teamId = manifest.teamId;
  fields.userId = manifest.userId;
  fields.startedAt = manifest.createdAt;
  fields.rawEvents = readRawEvents(directory, manifest.rawEventsFile);
  fields.viewport = manifest.viewport;
  fields.microphoneWasEnabled = manifest.microphoneWasEnabled;
  fields.systemAudioUrl = keptFile(directory, manifest.systemAudioFile);
  fields.aiInferenceVideoUrl = keptFile(directory, manifest.aiInferenceVideoFile);
  fields.cameraVideoUrl = keptFile(directory, manifest.cameraVideoFile);
  fields.extraCompleteParameters =
      extraCompleteParameters ? extraCompleteParameters
                              : storedExtraParameters(manifest.extraCompleteParametersJSON);
  fields.microphoneOffsetSeconds = manifest.microphoneOffsetSeconds;
  fields.session = std::move(session);

  RecordingUploadContext::Targets targets;
  targets.mainVideo = fresh.main_video;
  targets.aiInferenceVideo = fresh.ai_inference_video_multipart;
  targets.cameraVideo = fresh.camera_video_multipart;
  targets.companionUrls = fresh.upload_urls;

  // No live upload belongs to a kept recording.
  return std::make_shared<RecordingUploadContext>(std::move(fields), std::move(targets),
                                                  RecordingUploadContext::LiveSessions{});
}

void PendingUploadCoordinator::resumeStoredUploadsOnMainActor(const Environment& environment) {
  if (!environment.resumeStoredUploads) return;
  performOn(DispatchQueue::main(), [&] { environment.resumeStoredUploads(); });
}

}  // namespace quendix
