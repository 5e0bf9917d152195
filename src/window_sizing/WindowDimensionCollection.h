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

// The whole catalogue for one screen: the popular sizes and the groups by
// aspect ratio (the groups' order carries no meaning).
struct WindowDimensionCollection {
  std::vector<WindowSize> popular_sizes;
  std::vector<AspectRatioSizes> aspect_ratios;
};

}  // namespace quendix
