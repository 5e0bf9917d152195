#pragma once

namespace quendix {

// A point in screen coordinate units (points, not pixels). Whether y grows up
// or down depends on the coordinate system named where the point is used.
struct ScreenPoint {
  double x = 0;
  double y = 0;

  bool operator==(const ScreenPoint&) const = default;
};

}  // namespace quendix
