#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Json.h"
#include "recording_session/RecordingSession.h"
#include "upload/pending/PendingUploadEntry.h"
#include "upload/pending/RecordingUploadContext.h"
#include "upload/records/RefreshUploadTargetsData.h"

namespace quendix {

// Connects the kept recordings of the pending-upload store with the upload
// machinery: it turns a kept entry back into an upload context, with upload
// targets fetched anew (a manifest keeps none, and old presigned addresses
// expire), and lets the application shell start the uploads of every kept
// recording.
//
//   auto context = PendingUploadCoordinator::makeContext(entry, std::nullopt, session);
//
// Keeps no state and changes nothing on disk; recording a failure in the
// manifest is the caller's business (PendingUploadStore::setLastError).
class PendingUploadCoordinator {
 public:
  // What the coordinator calls: the program's service and upload cards, or
  // a test's.
  struct Environment {
    // Fresh targets for a recording; throws the service's error. Blocking.
    std::function<RefreshUploadTargetsData(const std::string& teamId,
                                           const std::string& recordingId)>
        refreshUploadTargets;
    // The upload card controller's resumeStoredUploads(); called on the main
    // thread. Nothing set: there are no cards to resume into.
    std::function<void()> resumeStoredUploads;
  };

  // A new context for the kept recording: the manifest's fields, the raw
  // events read back (an empty list when the file is missing or invalid),
  // the kept system-audio, AI-inference and camera files (not checked
  // here), the given extra parameters (also an empty set) or else the
  // stored ones, the given session, the refreshed targets, and no live
  // sessions. Throws RecordingManagerError::recordingCompletionFailed("The
  // local copy has no video file") without asking the service when the kept
  // video is gone; a failed refresh is logged with the recording id and
  // rethrown unchanged. Blocking (one service call): call from a task, never
  // the main thread.
  static std::shared_ptr<RecordingUploadContext> makeContext(
      const PendingUploadEntry& entry,
      const std::optional<json::Json::object_t>& extraCompleteParameters,
      std::shared_ptr<RecordingSession> session, const Environment& environment);

  // Calls the upload card controller's resumeStoredUploads() on the main
  // thread and returns once it has returned. Called from a task of the
  // shell (on the main thread itself it runs inline).
  static void resumeStoredUploadsOnMainActor(const Environment& environment);
};

}  // namespace quendix
