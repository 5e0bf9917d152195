#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "events/TrackedEventData.h"
#include "foundation/Json.h"
#include "recording_session/RecordingSession.h"
#include "recording_session/ViewportDimensions.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/records/CompanionUploadUrls.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {

// Everything the upload of one finished recording needs, frozen when the
// recording stops (or rebuilt from a kept copy) and shared by reference
// between the recording manager, the pending-upload store, the upload job
// and the completion.
//
//   auto context = std::make_shared<RecordingUploadContext>(RecordingUploadContext::Fields{
//       .recordingId = "rec-1", .teamId = "team-1", .startedAt = now, ...});
//   auto targets = context->targets();                     // one copy, under the lock
//   auto live = context->takeLiveSession(RecordingUploadContext::Track::mainVideo);
//
// All fields but the upload targets, the live sessions and the completed
// uploads are constants. Those are read and changed only under the
// context's own lock, held
// just for the copy, the swap or the removal (never across a network call),
// so each live session is taken out, and finished or cancelled, at most
// once. Thread-safe.
class RecordingUploadContext {
 public:
  enum class Track { mainVideo, aiInferenceVideo, cameraVideo };
  using LiveSessions = std::map<Track, std::shared_ptr<LiveMultipartUploadSession>>;
  using Date = std::chrono::system_clock::time_point;

  // Where the recording's media go on the service.
  struct Targets {
    std::optional<MultipartUploadHandle> mainVideo;
    std::optional<MultipartUploadHandle> aiInferenceVideo;
    std::optional<MultipartUploadHandle> cameraVideo;
    std::optional<CompanionUploadUrls> companionUrls;

    bool operator==(const Targets&) const = default;
  };

  // The constant fields, in the order of the initialiser.
  struct Fields {
    std::string recordingId;
    std::string teamId;
    std::optional<std::string> userId;
    Date startedAt;
    std::vector<TrackedEventData> rawEvents;  // typed text already masked
    std::optional<ViewportDimensions> viewport;
    bool microphoneWasEnabled = false;
    std::optional<std::filesystem::path> systemAudioUrl;
    std::optional<std::filesystem::path> aiInferenceVideoUrl;
    std::optional<std::filesystem::path> cameraVideoUrl;
    std::optional<json::Json::object_t> extraCompleteParameters;
    std::optional<double> microphoneOffsetSeconds;  // how far the microphone leads the video
    std::shared_ptr<RecordingSession> session;      // may be null
  };

  RecordingUploadContext(Fields fields, Targets targets, LiveSessions liveSessions)
      : fields_(std::move(fields)),
        targets_(std::move(targets)),
        liveSessions_(std::move(liveSessions)) {}
  RecordingUploadContext(const RecordingUploadContext&) = delete;
  RecordingUploadContext& operator=(const RecordingUploadContext&) = delete;

  const std::string& recordingId() const { return fields_.recordingId; }
  const std::string& teamId() const { return fields_.teamId; }
  const std::optional<std::string>& userId() const { return fields_.userId; }
  Date startedAt() const { return fields_.startedAt; }
  const std::vector<TrackedEventData>& rawEvents() const { return fields_.rawEvents; }
  const std::optional<ViewportDimensions>& viewport() const { return fields_.viewport; }
  bool microphoneWasEnabled() const { return fields_.microphoneWasEnabled; }
  const std::optional<std::filesystem::path>& systemAudioUrl() const {
    return fields_.systemAudioUrl;
  }
  const std::optional<std::filesystem::path>& aiInferenceVideoUrl() const {
    return fields_.aiInferenceVideoUrl;
  }
  const std::optional<std::filesystem::path>& cameraVideoUrl() const {
    return fields_.cameraVideoUrl;
  }
  const std::optional<json::Json::object_t>& extraCompleteParameters() const {
    return fields_.extraCompleteParameters;
  }
  std::optional<double> microphoneOffsetSeconds() const { return fields_.microphoneOffsetSeconds; }
  const std::shared_ptr<RecordingSession>& session() const { return fields_.session; }

  // A copy of the targets, taken under the lock.
  Targets targets() const {
    std::lock_guard lock(lock_);
    return targets_;
  }
  // Replaces the targets whole (after a refresh).
  void setTargets(Targets targets) {
    std::lock_guard lock(lock_);
    auto uploadId = [](const std::optional<MultipartUploadHandle>& handle) {
      return handle ? std::optional(handle->upload_id) : std::nullopt;
    };
    const std::pair<Track, bool> changed[] = {
        {Track::mainVideo, uploadId(targets.mainVideo) != uploadId(targets_.mainVideo)},
        {Track::aiInferenceVideo,
         uploadId(targets.aiInferenceVideo) != uploadId(targets_.aiInferenceVideo)},
        {Track::cameraVideo, uploadId(targets.cameraVideo) != uploadId(targets_.cameraVideo)}};
    for (const auto& [track, isNew] : changed) {
      if (isNew) completedUploads_.erase(track);
    }
    targets_ = std::move(targets);
  }
  // Removes and returns the live session of `track`; null when there is
  // none (never was, or already taken).
  std::shared_ptr<LiveMultipartUploadSession> takeLiveSession(Track track) {
    std::lock_guard lock(lock_);
    const auto it = liveSessions_.find(track);
    if (it == liveSessions_.end()) return nullptr;
    auto session = std::move(it->second);
    liveSessions_.erase(it);
    return session;
  }
  // Swaps every live session out at once, leaving none (retry, cancel).
  LiveSessions takeAllLiveSessions() {
    std::lock_guard lock(lock_);
    return std::exchange(liveSessions_, {});
  }
  void putLiveSession(Track track, std::shared_ptr<LiveMultipartUploadSession> session) {
    std::lock_guard lock(lock_);
    liveSessions_[track] = std::move(session);
  }
  bool hasLiveSession(Track track) const {
    std::lock_guard lock(lock_);
    return liveSessions_.contains(track);
  }
  // The storage key of a track whose multipart upload has been completed
  // by a run; a later run reuses it, since a completed upload takes no more
  // parts. Forgotten when new targets bring another upload of the track.
  std::optional<std::string> completedUpload(Track track) const {
    std::lock_guard lock(lock_);
    const auto it = completedUploads_.find(track);
    if (it == completedUploads_.end()) return std::nullopt;
    return it->second;
  }
  void recordCompletedUpload(Track track, std::string key) {
    std::lock_guard lock(lock_);
    completedUploads_[track] = std::move(key);
  }

 private:
  const Fields fields_;
  mutable std::mutex lock_;  // guards targets_, liveSessions_ and completedUploads_ only
  Targets targets_;
  LiveSessions liveSessions_;
  std::map<Track, std::string> completedUploads_;
};

}  // namespace quendix
