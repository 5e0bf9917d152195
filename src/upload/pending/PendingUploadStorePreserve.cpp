#include "upload/pending/PendingUploadStore.h"
#include "upload/pending/RecordingUploadContext.h"

namespace quendix {

bool PendingUploadStore::preserve(const RecordingUploadContext& context,
                                  const std::filesystem::path& videoUrl,
                                  const std::optional<std::filesystem::path>& spokenAudioUrl,
                                  const std::optional<std::filesystem::path>& microphoneAudioUrl,
                                  const std::optional<std::string>& awaitingDecisionReason) {
  if (hasLocalCopy(context.recordingId())) {
    // An existing copy is never written again, and its reason is only ever
    // replaced, not cleared, from here.
    if (awaitingDecisionReason)
      setAwaitingDecisionReason(awaitingDecisionReason, context.recordingId());
    return true;
  }
  EntryContent content;
  content.recordingId = context.recordingId();
  content.teamId = context.teamId();
  content.userId = context.userId();
  content.createdAt = context.startedAt();
  content.videoUrl = videoUrl;
  content.spokenAudioUrl = spokenAudioUrl;
  content.microphoneAudioUrl = microphoneAudioUrl;
  content.systemAudioUrl = context.systemAudioUrl();
  content.aiInferenceVideoUrl = context.aiInferenceVideoUrl();
  content.cameraVideoUrl = context.cameraVideoUrl();
  content.rawEvents = context.rawEvents();
  content.viewport = context.viewport();
  content.microphoneWasEnabled = context.microphoneWasEnabled();
  content.microphoneOffsetSeconds = context.microphoneOffsetSeconds();
  content.recoveredAfterCrash = false;
  content.awaitingDecisionReason = awaitingDecisionReason;
  content.extraCompleteParameters = context.extraCompleteParameters();
  bool written = false;
  queue_.sync([&] { written = writeEntry(content); });
  return written;
}

}  // namespace quendix
