#pragma once

#include <cstdint>
#include <string>

#include "foundation/Json.h"

namespace quendix {

// The presigned PUT target of one part of a multipart upload (of any of
// the three videos, despite the name). `upload_url` carries its signature
// in the query: never log it.
struct MainVideoPartUrl {
  std::int64_t part_number = 0;  // from 1
  std::string upload_url;
  std::string expires_at;  // not interpreted

  static MainVideoPartUrl fromJson(const json::Json& value);

  bool operator==(const MainVideoPartUrl&) const = default;
};

}  // namespace quendix
