#pragma once

#include <cstdint>
#include <string>

#include "foundation/Json.h"

namespace quendix {

// One direction of a merged scroll run: its direction word ("up", "down",
// "left", "right") and the distance scrolled that way. Both keys are
// required in JSON.
struct ScrollContextItem {
  std::string scrollOrientation;    // "scroll_orientation"
  std::int64_t scrollDistance = 0;  // "scroll_distance"

  bool operator==(const ScrollContextItem&) const = default;
};

// JSON form, found by nlohmann::json through argument-dependent lookup.
// Decoding throws EventJsonError when a key is missing or has the wrong type.
void to_json(json::Json& out, const ScrollContextItem& item);
void from_json(const json::Json& in, ScrollContextItem& item);

}  // namespace quendix
