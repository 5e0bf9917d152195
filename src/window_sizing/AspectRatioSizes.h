#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "window_sizing/WindowSize.h"

namespace quendix {

// The catalogue sizes of one aspect ratio ("16:9", "4:3", ...).
struct AspectRatioSizes {
  std::uint64_t id = 0;
  std::string ratio;
  std::vector<WindowSize> sizes;
};

}  // namespace quendix
