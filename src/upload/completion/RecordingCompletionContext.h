#pragma once

#include <optional>
#include <string>
#include <vector>

#include "events/TrackedEventData.h"
#include "upload/records/CompanionUploadUrls.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {

// What one completion run needs of a recording's upload context, checked
// once at the start of the run (RecordingCompletion::resolveContext) and
// then fixed. `RecordingCompletion::CompletionContext`.
struct RecordingCompletionContext {
  std::string recordingId;
  std::string teamId;
  std::vector<TrackedEventData> rawEvents;  // possibly empty
  // The main video's multipart upload; always usable.
  MultipartUploadHandle multipart;
  // Absent when the targets had none or an unusable one.
  std::optional<MultipartUploadHandle> aiInferenceMultipart;
  // Exactly as the targets hold it; judged when the camera video is finished.
  std::optional<MultipartUploadHandle> cameraMultipart;
  // Always usable.
  CompanionUploadUrls companionUrls;
};

}  // namespace quendix
