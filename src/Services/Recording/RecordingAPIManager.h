#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "upload/RecordingAPIService.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {

class RecordingState;
class RecordingUploadContext;
class UserEndpoints;

// The recording engine's one door to the service for the life of a
// recording: the user's team, opening the recording (its upload targets go
// into the recording state), restart, fresh upload targets, and cancel,
// which aborts the recording's multipart uploads first.
//
// A service error (`APIError`) leaves every operation as
// `RecordingManagerError::apiError` carrying it; any other error (a
// cancellation, say) passes unchanged, so callers deal with one error type.
//
// Holds no recording state of its own. Every operation blocks its calling
// task (never the main thread) until the service has answered; the sent
// requests are never withdrawn. Thread-safe as far as its neighbours are.
class RecordingAPIManager {
 public:
  using ExtraParameters = RecordingAPIService::ExtraParameters;

  // What it reaches of the rest of the program, resolved at each call.
  struct Neighbours {
    std::function<RecordingAPIService&()> service;
    std::function<UserEndpoints&()> users;
    std::function<RecordingState&()> state;
    // The workspace store's notice of the last start, set under its lock.
    std::function<void(std::optional<std::string> message)> setPendingStartNotice;
    std::function<void()> refreshWorkspaces;
    // Clears the window highlight and closes the area selector; run on the
    // main thread when an opening fails on the service.
    std::function<void()> clearTargetSelection;
  };

  // Where the service filed a new recording.
  struct StartedSession {
    std::string teamId;
    std::string recordingId;
    std::optional<std::string> captureSource;
    bool operator==(const StartedSession&) const = default;
  };

  explicit RecordingAPIManager(Neighbours neighbours);

  std::string fetchCurrentTeam();
  // Opens the recording and replaces the recording state's upload targets
  // with the new ones (an absent camera upload clears the previous one).
  // `opened` gets the filed team and the id the moment the service's answer
  // is decoded, before anything else is done with it.
  StartedSession startSession(const std::string& teamId, const std::string& recordingTypeString,
                              const std::string& recordingTypeDetails,
                              const std::function<void(const StartedSession&)>& opened,
                              const std::optional<ExtraParameters>& extraParameters = std::nullopt);
  // Replaces the recording state's upload targets; on failure they stay.
  void refreshUploadTargets(const std::string& teamId, const std::string& recordingId);
  void restartSession(const std::string& teamId, const std::string& recordingId);
  // Cancels the recording whose id the user defaults keep under
  // "recordingId"; does nothing when none is kept.
  void cancelCurrentRecording(const std::string& teamId);
  // Stops the context's live uploads (its live sessions are gone afterwards,
  // whatever the service says) and cancels the recording on the service.
  void cancelRecording(RecordingUploadContext& context);
  // Aborts each present upload, all at once, then cancels the recording,
  // also when no upload was present. A failed abort is only logged.
  void cancelServerRecording(const std::string& teamId, const std::string& recordingId,
                             const std::optional<MultipartUploadHandle>& mainVideoUpload,
                             const std::optional<MultipartUploadHandle>& aiInferenceVideoUpload,
                             const std::optional<MultipartUploadHandle>& cameraVideoUpload);

 private:
  Neighbours neighbours_;
};

}  // namespace quendix
