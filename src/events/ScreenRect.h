#pragma once

#include <algorithm>
#include <optional>

#include "events/ScreenPoint.h"

namespace quendix {

// An axis-aligned rectangle in screen coordinate units: origin and size.
// Sizes are expected not to be negative; `standardized()` makes them so.
struct ScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool isEmpty() const { return width <= 0 || height <= 0; }

  // Half-open: the left and top edges belong to the rectangle, the right and
  // bottom edges do not.
  bool contains(ScreenPoint p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }

  // The overlap with `other`; nothing when the two do not overlap or only
  // touch (an empty overlap).
  std::optional<ScreenRect> intersection(const ScreenRect& other) const {
    const double left = std::max(minX(), other.minX());
    const double top = std::max(minY(), other.minY());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::min(maxY(), other.maxY());
    if (right <= left || bottom <= top) return std::nullopt;
    return ScreenRect{left, top, right - left, bottom - top};
  }

  bool operator==(const ScreenRect&) const = default;
};

}  // namespace quendix
