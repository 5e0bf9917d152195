#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "upload/MultipartUploadEndpoints.h"
#include "upload/multipart/PartChunk.h"
#include "upload/records/MultipartUploadKind.h"
#include "upload/records/UploadedPart.h"

namespace quendix {

// The multipart upload that parts are sent into.
struct MultipartTarget {
  MultipartUploadKind kind = MultipartUploadKind::mainVideo;
  std::string teamId;
  std::string recordingId;
  std::string uploadId;
  std::string s3Key;
};

// One upload call of either multipart uploader: the presigned addresses of
// `chunks`, asked `urlBatchSize` part numbers at a time, then the chunks of
// `file` sent at most `width` at a time (PartUploadGroup, runPartTask). One
// uploaded part per chunk, sorted by number. `progressStep` (may be empty)
// gets each part's length once its PUT succeeded.
//
// Throws what a part-URL request or a part failed with; `readFailed`
// "Server returned <m> part URLs for <n> parts" or "Missing presigned URL
// for part <p>" when the addresses do not match the chunks. Blocks the
// caller's task thread.
std::vector<UploadedPart> uploadFileParts(
    MultipartUploadEndpoints& endpoints, const MultipartTarget& target,
    const std::filesystem::path& file, const std::vector<PartChunk>& chunks,
    std::size_t urlBatchSize, std::size_t width, std::string_view logLabel,
    std::function<void(std::int64_t)> progressStep, std::stop_token stop);

}  // namespace quendix
