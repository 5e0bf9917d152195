#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "upload/records/MainVideoPartUrl.h"
#include "upload/records/MultipartUploadKind.h"
#include "upload/records/UploadedPart.h"

namespace quendix {

class HttpSession;

// What the multipart uploaders of the videos need of the service: part
// URLs, the completion of an upload, and the HTTP session that PUTs to
// presigned storage addresses go on. `RecordingAPIService` is the real
// one; tests hand in fakes.
//
// The calls block their task until the answer is in and throw
// `APIError` on failure. Precondition: not called on the main thread (the
// answers are delivered there). Thread-safe.
class MultipartUploadEndpoints {
 public:
  virtual ~MultipartUploadEndpoints() = default;

  // The presigned part URLs the service returned for `partNumbers`, in the
  // service's order; an empty list asks nothing.
  virtual std::vector<MainVideoPartUrl> requestMultipartPartUrls(
      MultipartUploadKind kind, const std::string& teamId, const std::string& recordingId,
      const std::string& uploadId, const std::string& s3Key,
      const std::vector<std::int64_t>& partNumbers) = 0;

  // Completes the upload from its parts; returns the storage key.
  virtual std::string completeMultipart(MultipartUploadKind kind, const std::string& teamId,
                                        const std::string& recordingId, const std::string& uploadId,
                                        const std::string& s3Key,
                                        std::vector<UploadedPart> parts) = 0;

  // The session of every PUT to a presigned storage address: long
  // time-outs, no bearer token, few connections per host.
  virtual HttpSession& storageSession() const = 0;
};

}  // namespace quendix
