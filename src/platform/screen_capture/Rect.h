#pragma once

#include <algorithm>

#include "platform/screen_capture/Size.h"

namespace quendix {

// A rectangle of the capture layer, in global screen coordinates and points:
// origin at the top left of the screen, y growing down. On X11 a point is a
// pixel of the root window.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  Size size() const { return {width, height}; }
  bool isEmpty() const { return width <= 0 || height <= 0; }
  bool intersects(const Rect& o) const {
    return std::max(minX(), o.minX()) < std::min(maxX(), o.maxX()) &&
           std::max(minY(), o.minY()) < std::min(maxY(), o.maxY());
  }

  bool operator==(const Rect&) const = default;
};

}  // namespace quendix
