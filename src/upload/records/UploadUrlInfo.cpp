#include "upload/records/UploadUrlInfo.h"

#include "api/JsonDecoding.h"

namespace quendix {

bool UploadUrlInfo::isUsable() const {
  return !upload_url.empty() && !file_path.empty() && !expires_at.empty();
}

UploadUrlInfo UploadUrlInfo::fromJson(const json::Json& value) {
  const auto& o = jsondecode::object(value, "An upload target");
  return {jsondecode::requiredString(o, "upload_url"), jsondecode::requiredString(o, "file_path"),
          jsondecode::requiredString(o, "expires_at")};
}

}  // namespace quendix
