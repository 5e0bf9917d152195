#pragma once

#include <cstdint>

#include "foundation/Json.h"

namespace quendix {

// The size of the recorded picture and the pixel ratio of the captured
// display, as the screen recorder fills them in. Travels in the session
// marker, the pending-upload manifest and the completion request.
//
// JSON: an object with exactly the keys "width", "height", "pixel_ratio",
// all integers and all required when read.
struct ViewportDimensions {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::int64_t pixel_ratio = 0;

  bool operator==(const ViewportDimensions&) const = default;
};

void to_json(json::Json& out, const ViewportDimensions& viewport);
// Throws quendix::Error when a key is missing or not an integer.
void from_json(const json::Json& in, ViewportDimensions& viewport);

}  // namespace quendix
