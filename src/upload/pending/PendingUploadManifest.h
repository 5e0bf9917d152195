#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recording_session/ViewportDimensions.h"

namespace quendix {

// The "manifest.json" of a kept recording (see PendingUploadLayout): one
// compact JSON object whose keys are the field names below. A persistent
// format, read back across launches and versions.
//
//   {"createdAt":"2025-03-01T10:15:30Z","microphoneWasEnabled":true,
//    "rawEventsFile":"raw-events.json","recordingId":"rec-1","teamId":"t-9",
//    "version":1,"videoFile":"video.mp4"}
//
// Writing: absent optionals are left out (never null); `createdAt` in UTC
// with whole seconds; `recoveredAfterCrash` only as true;
// `extraCompleteParametersJSON` as standard Base64 (with padding) of the
// compact JSON text of an object. Key order carries no meaning.
//
// Reading is strict where it matters: the seven required keys (`version`,
// `recordingId`, `teamId`, `createdAt`, `videoFile`, `rawEventsFile`,
// `microphoneWasEnabled`) must be there with their types, every file name
// must be a plain name inside the entry folder (not empty, no '/', no NUL,
// not "." or ".."), a date must have exactly the written form (fractional
// seconds or an offset make the manifest unreadable), any present optional
// must have its type; missing and null optionals are both absent; unknown
// keys and any `version` are accepted. An unreadable manifest is no entry.
//
// A plain value; thread-safe to copy.
struct PendingUploadManifest {
  std::int64_t version = 1;
  std::string recordingId;
  std::string teamId;
  std::optional<std::string> userId;
  // When the recording started (for a recovered recording: when its session
  // marker was made). Whole seconds once read back.
  std::chrono::system_clock::time_point createdAt;
  std::string videoFile;
  std::optional<std::string> spokenAudioFile;
  std::optional<std::string> microphoneAudioFile;
  std::optional<std::string> systemAudioFile;
  std::optional<std::string> aiInferenceVideoFile;
  std::optional<std::string> cameraVideoFile;
  std::string rawEventsFile = "raw-events.json";
  std::optional<ViewportDimensions> viewport;
  bool microphoneWasEnabled = false;
  // Text of the last failed upload attempt.
  std::optional<std::string> lastError;
  // Only ever true when present.
  std::optional<bool> recoveredAfterCrash;
  // Offset of the microphone track against the video, in seconds.
  std::optional<double> microphoneOffsetSeconds;
  // Why the upload waits for the user's decision.
  std::optional<std::string> awaitingDecisionReason;
  // The bytes of the extra completion parameters (compact JSON of an object).
  std::optional<std::vector<std::uint8_t>> extraCompleteParametersJSON;

  static constexpr std::int64_t kCurrentVersion = 1;

  // Throws quendix::Error when a text is not valid UTF-8.
  std::string encode() const;
  // Nothing when the text is not a readable manifest (see above).
  static std::optional<PendingUploadManifest> decode(std::string_view text);

  bool operator==(const PendingUploadManifest&) const = default;
};

}  // namespace quendix
