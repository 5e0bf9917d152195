#pragma once

#include <cstdint>

namespace quendix {

// One part of a video file to upload: its 1-based number, the position of
// its first byte and its length. Every part but a file's last is exactly
// `kMultipartPartSize` bytes.
struct PartChunk {
  std::int64_t partNumber = 0;
  std::uint64_t offset = 0;
  std::int64_t length = 0;

  bool operator==(const PartChunk&) const = default;
};

// Storage's part rules: parts of 5 MiB numbered 1 to 10000, so a file of at
// most 10000 full parts.
inline constexpr std::int64_t kMultipartPartSize = 5'242'880;
inline constexpr std::int64_t kMultipartMaxPartNumber = 10'000;
inline constexpr std::int64_t kMultipartMaxFileSize = kMultipartPartSize * kMultipartMaxPartNumber;

}  // namespace quendix
