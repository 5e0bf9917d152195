#include "upload/records/UploadedPart.h"

namespace quendix {

json::Json UploadedPart::toJson() const {
  return json::Json{{"part_number", part_number}, {"etag", etag}};
}

}  // namespace quendix
