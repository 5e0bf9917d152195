#include "upload/records/MainVideoPartUrl.h"

#include "api/JsonDecoding.h"

namespace quendix {

MainVideoPartUrl MainVideoPartUrl::fromJson(const json::Json& value) {
  const auto& o = jsondecode::object(value, "A part URL");
  return {jsondecode::requiredInteger(o, "part_number"),
          jsondecode::requiredString(o, "upload_url"), jsondecode::requiredString(o, "expires_at")};
}

}  // namespace quendix
