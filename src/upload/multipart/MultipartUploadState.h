#pragma once

#include <cstdint>
#include <optional>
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
// Which file a path named when it was looked at: the same path may later
// name another file (replaced) that must not be mixed with the first.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

struct MultipartUploadState {
  // Bytes of the file covered by the head reservation plus uploaded live
  // parts; only grows.
  std::uint64_t liveStreamedOffset = static_cast<std::uint64_t>(kMultipartPartSize);
  std::int64_t nextLivePartNumber = 2;
  std::vector<UploadedPart> liveCompletedParts;
  // The file the live parts were read from; set with the first of them.
  std::optional<FileIdentity> liveFile;
  // The file shrank below what was streamed or was replaced after live
  // parts went up: those parts no longer belong to it, and the live upload
  // is given up (no more parts, finalisation refuses).
  bool liveFileChanged = false;
  // Failed polling cycles since the last cycle that uploaded a part.
  int consecutiveUploadFailures = 0;

  bool operator==(const MultipartUploadState&) const = default;
};

}  // namespace quendix
