#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Json.h"
#include "upload/records/MainVideoPartUrl.h"

namespace quendix {

// The data of the part-URLs answer, for all three video kinds. `count` is
// what the service reports; nothing compares it with the list.
struct MainVideoPartUrlsData {
  std::vector<MainVideoPartUrl> parts;  // in the service's order
  std::int64_t count = 0;

  static MainVideoPartUrlsData fromJson(const json::Json& value);

  bool operator==(const MainVideoPartUrlsData&) const = default;
};

}  // namespace quendix
