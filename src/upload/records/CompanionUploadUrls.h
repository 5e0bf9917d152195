#pragma once

#include <optional>

#include "foundation/Json.h"
#include "upload/records/UploadUrlInfo.h"

namespace quendix {

// The presigned targets of a recording's companion files: the spoken-audio
// track, the optional full microphone and system-audio tracks, and the
// three event JSON files.
struct CompanionUploadUrls {
  UploadUrlInfo audio;
  std::optional<UploadUrlInfo> microphone_audio;
  std::optional<UploadUrlInfo> system_audio;
  UploadUrlInfo events;
  UploadUrlInfo normalized_events;
  UploadUrlInfo segments_manifest;

  // The four required targets are usable; the two optional tracks play no
  // part (absent or empty, they do not make the set unusable).
  bool isUsable() const;

  static CompanionUploadUrls fromJson(const json::Json& value);

  bool operator==(const CompanionUploadUrls&) const = default;
};

}  // namespace quendix
