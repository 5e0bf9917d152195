#pragma once

#include <string>

#include "foundation/Json.h"

namespace quendix {

// The data of the multipart-completion answer: the key of the object
// storage assembled.
struct MainVideoCompleteData {
  std::string s3_key;

  static MainVideoCompleteData fromJson(const json::Json& value);

  bool operator==(const MainVideoCompleteData&) const = default;
};

}  // namespace quendix
