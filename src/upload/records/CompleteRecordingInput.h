#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Json.h"
#include "recording_session/ViewportDimensions.h"

namespace quendix {

// What the completion call is given once every file of a recording is in
// storage; the completion pipeline builds it. Sizes are whole KiB (bytes /
// 1024 rounded down, at least 1), absent when the size could not be read.
// A path and its size are independent: either may be present alone.
struct CompleteRecordingInput {
  std::string mainVideoS3Key;
  std::optional<std::int64_t> mainVideoFileSizeKb;
  std::string eventsFilePath;
  std::optional<std::int64_t> eventsFileSizeKb;
  std::string normalizedEventsFilePath;
  std::optional<std::int64_t> normalizedEventsFileSizeKb;
  std::string segmentsManifestFilePath;
  std::optional<std::int64_t> segmentsManifestFileSizeKb;
  std::optional<std::string> audioFilePath;
  std::optional<std::int64_t> audioFileSizeKb;
  std::optional<std::string> microphoneAudioFilePath;
  std::optional<std::int64_t> microphoneAudioFileSizeKb;
  std::optional<std::string> systemAudioFilePath;
  std::optional<std::int64_t> systemAudioFileSizeKb;
  // The storage key of the completed camera video.
  std::optional<std::string> cameraVideoFilePath;
  std::optional<std::int64_t> cameraVideoFileSizeKb;
  // The storage key of the completed low-resolution video.
  std::optional<std::string> aiInferenceVideoFilePath;
  std::optional<std::int64_t> aiInferenceVideoFileSizeKb;
  std::int64_t durationMs = 0;
  // Width 0, height 0 and pixel ratio 1 when none is known.
  ViewportDimensions viewport{0, 0, 1};
  // Further body keys from the recording orchestration; they win over the
  // keys built from the fields above.
  std::optional<json::Json::object_t> extraParameters;
  std::optional<std::int64_t> microphoneOffsetMs;

  bool operator==(const CompleteRecordingInput&) const = default;
};

}  // namespace quendix
