#include "upload/records/MultipartUploadHandle.h"

#include "api/JsonDecoding.h"

namespace quendix {

bool MultipartUploadHandle::isUsable() const {
  return !upload_id.empty() && !s3_key.empty() && !content_type.empty();
}

MultipartUploadHandle MultipartUploadHandle::fromJson(const json::Json& value) {
  const auto& o = jsondecode::object(value, "A multipart upload");
  return {jsondecode::requiredString(o, "upload_id"), jsondecode::requiredString(o, "s3_key"),
          jsondecode::requiredString(o, "content_type")};
}

}  // namespace quendix
