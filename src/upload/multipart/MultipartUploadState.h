#pragma once

#include <cstdint>
#include <vector>

#include "upload/multipart/PartChunk.h"
#include "upload/records/UploadedPart.h"

namespace quendix {

// What a live session has uploaded so far. The session keeps it behind a
// lock; its polling loop is the only writer.
//
// Invariant after every completed cycle: `liveStreamedOffset` equals
// kMultipartPartSize * (`nextLivePartNumber` - 1), and `liveCompletedParts`
// holds exactly the parts 2 to `nextLivePartNumber` - 1, sorted by number.
// Part 1 (the head) is never sent live: it is sent at finalisation.
struct MultipartUploadState {
  // Bytes of the file covered by the head reservation plus uploaded live
  // parts; only grows.
  std::uint64_t liveStreamedOffset = static_cast<std::uint64_t>(kMultipartPartSize);
  std::int64_t nextLivePartNumber = 2;
  std::vector<UploadedPart> liveCompletedParts;
  // Failed polling cycles since the last cycle that uploaded a part.
  int consecutiveUploadFailures = 0;

  bool operator==(const MultipartUploadState&) const = default;
};

}  // namespace quendix
