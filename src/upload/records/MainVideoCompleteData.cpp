#include "upload/records/MainVideoCompleteData.h"

#include "api/JsonDecoding.h"

namespace quendix {

MainVideoCompleteData MainVideoCompleteData::fromJson(const json::Json& value) {
  const auto& o = jsondecode::object(value, "The completed multipart upload");
  return {jsondecode::requiredString(o, "s3_key")};
}

}  // namespace quendix
