#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Json.h"

namespace quendix {

// A frame reference inside a segment. Part of the segments format; the
// recorder itself never builds one, but a decoded frame is kept and written
// back unchanged.
//
// JSON: "timestamp" and "type" always (both required when decoding);
// "file_path" and "file_size_kb" only when present.
struct SegmentSequenceFrame {
  std::int64_t timestampMs = 0;            // "timestamp" (no unit suffix)
  std::string type;                        // "type"
  std::optional<std::string> filePath;     // "file_path"
  std::optional<std::int64_t> fileSizeKb;  // "file_size_kb"

  bool operator==(const SegmentSequenceFrame&) const = default;
};

// Decoding throws EventJsonError naming the missing or mistyped key.
void to_json(json::Json& out, const SegmentSequenceFrame& frame);
void from_json(const json::Json& in, SegmentSequenceFrame& frame);

}  // namespace quendix
