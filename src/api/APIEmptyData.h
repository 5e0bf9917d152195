#pragma once

#include "foundation/Json.h"

namespace quendix {

// The payload of endpoints whose data is not used. Decoding reads nothing,
// so any JSON value under `data` is accepted.
struct APIEmptyData {
  static APIEmptyData fromJson(const json::Json&) { return {}; }
};

}  // namespace quendix
