#pragma once

#include <vector>

#include "window_sizing/AspectRatioSizes.h"
#include "window_sizing/WindowSize.h"

namespace quendix {

// The whole catalogue for one screen: the popular sizes and the groups by
// aspect ratio (the groups' order carries no meaning).
struct WindowDimensionCollection {
  std::vector<WindowSize> popular_sizes;
  std::vector<AspectRatioSizes> aspect_ratios;
};

}  // namespace quendix
