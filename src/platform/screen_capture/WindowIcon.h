#pragma once

#include <cstdint>
#include <vector>

namespace quendix {

// An icon a window carries for its application: ARGB32 pixels, row by row.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;

  bool operator==(const WindowIcon&) const = default;
};

}  // namespace quendix
