#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "recording_session/ViewportDimensions.h"

namespace quendix {

// The marker "session.json" of a recording's temporary folder
// (TempFileManager): whose recording it holds and which process made it.
// The launch sweep hands it to the pending-upload store. Compact JSON,
// dates ISO 8601 in UTC with whole seconds, optional fields left out (never
// null). A plain value.
struct RecordingSessionMarker {
  using Date = std::chrono::system_clock::time_point;

  std::string recordingId;
  std::string teamId;
  std::optional<std::string> userId;
  Date createdAt;
  std::optional<ViewportDimensions> viewport;
  std::optional<std::int32_t> processId;

  // A marker made now; it names no process until the temporary files
  // write it as this process's.
  static RecordingSessionMarker make(std::string recordingId, std::string teamId,
                                     std::optional<std::string> userId,
                                     std::optional<ViewportDimensions> viewport);
  std::string encode() const;
  // Nothing when the text is not a marker: not JSON, a required key
  // ("recordingId", "teamId", "createdAt") missing or of the wrong type, a
  // date in another form (fractional seconds, an offset), an incomplete
  // viewport, or a recording id the id guard refuses.
  static std::optional<RecordingSessionMarker> decode(std::string_view text);

  bool operator==(const RecordingSessionMarker&) const = default;
};

}  // namespace quendix
