#pragma once

#include <string>

#include "foundation/Json.h"

namespace quendix {

// One multipart upload that the service opened for one video: the storage
// service's upload id, the key of the object it builds and the content type
// the service chose for it. The recorders keep it while a recording runs;
// the live and batch uploaders address the upload through it.
struct MultipartUploadHandle {
  std::string upload_id;
  std::string s3_key;
  std::string content_type;

  // All three texts are non-empty.
  bool isUsable() const;

  static MultipartUploadHandle fromJson(const json::Json& value);

  bool operator==(const MultipartUploadHandle&) const = default;
};

}  // namespace quendix
