#pragma once

#include <cstdint>
#include <string>

#include "foundation/Json.h"

namespace quendix {

// One part that storage accepted: its number and the entity tag storage
// answered to its PUT, exactly as received (quotes included). Only ever
// written: the multipart completion lists it as {"part_number", "etag"}.
struct UploadedPart {
  std::int64_t part_number = 0;
  std::string etag;

  json::Json toJson() const;

  bool operator==(const UploadedPart&) const = default;
};

}  // namespace quendix
