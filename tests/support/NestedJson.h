#pragma once

#include <cstddef>
#include <string>

#include "foundation/Json.h"

namespace quendix::test {

// `depth` arrays nested in one another: "[[[...]]]".
inline std::string nestedArrays(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

// The shallowest nesting the JSON reader refuses.
inline std::string tooDeepArrays() {
  return nestedArrays(json::kMaxNestingDepth + 1);
}

}  // namespace quendix::test
