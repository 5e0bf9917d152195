#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "upload/MultipartUploadEndpoints.h"
#include "upload/multipart/PartChunk.h"
#include "upload/multipart/ProgressTracker.h"
#include "upload/records/UploadedPart.h"
#include "upload/multipart/UploaderError.h"

namespace quendix {

// Uploads a finished video file to its multipart upload in one pass: checks
// the size, cuts the file into parts, asks the service for their URLs in
// batches of 100, sends the parts at most 6 at a time and completes the
// upload, returning the storage key. Used when a video has no live session
// or finishing it failed, for all three videos; it always addresses the
// main-video endpoints, with the given upload's id and key.
//
//   MainVideoStreamingUploader uploader(teamId, recordingId, handle.upload_id, handle.s3_key);
//   std::string key = uploader.upload(file, [](double f) { ... });
//
// A failed upload is neither retried nor aborted here: the multipart upload
// stays open with whatever parts storage accepted. Nothing is kept between
// calls. Blocking: call from a task, never the main thread.
class MainVideoStreamingUploader {
 public:
  using PartChunk = quendix::PartChunk;
  using UploaderError = quendix::UploaderError;

  // Part URLs asked for in one request: the service's limit per call.
  static constexpr std::size_t kPartUrlBatchSize = 100;
  // Parts in flight at once: with the upload session's 2 connections per
  // host this keeps both connections busy while the next parts are read,
  // and bounds part data in memory to about 30 MiB.
  static constexpr std::size_t kPartTasksInFlight = 6;
  static constexpr const char* kLogLabel = "MainVideoBatchUpload";

  // `endpoints` (the program's recording service) null throws
  // std::invalid_argument.
  MainVideoStreamingUploader(std::string teamId, std::string recordingId, std::string uploadId,
                             std::string s3Key,
                             std::shared_ptr<MultipartUploadEndpoints> endpoints);

  // Parts of kMultipartPartSize bytes numbered from 1, the last one shorter;
  // empty for 0 bytes, and empty (with the error log "MainVideoStreamingUploader:
  // too many parts") for a file that would need more than 10000 parts.
  // Precondition: totalSize >= 0.
  static std::vector<PartChunk> sliceFile(std::int64_t totalSize);

  // The whole upload. Throws std::filesystem::filesystem_error when the
  // file's size cannot be read (a missing file), `UploaderError` for an
  // empty or too large file, or what a part or the service failed with.
  // Nothing is sent before the checks have passed. `onProgress` gets the
  // share of the file uploaded, from the part tasks' threads.
  std::string upload(const std::filesystem::path& fileURL,
                     std::function<void(double)> onProgress = {}, std::stop_token stop = {});

  // Sends `chunks` (non-empty) and returns one part per chunk, sorted by
  // number.
  std::vector<UploadedPart> uploadParts(const std::filesystem::path& fileURL,
                                        const std::vector<PartChunk>& chunks,
                                        std::int64_t totalSize,
                                        std::function<void(double)> onProgress = {},
                                        std::stop_token stop = {});

  const std::string& teamId() const { return teamId_; }
  const std::string& recordingId() const { return recordingId_; }
  const std::string& uploadId() const { return uploadId_; }
  const std::string& s3Key() const { return s3Key_; }

 private:
  const std::string teamId_;
  const std::string recordingId_;
  const std::string uploadId_;
  const std::string s3Key_;
  const std::shared_ptr<MultipartUploadEndpoints> endpoints_;
};

}  // namespace quendix
