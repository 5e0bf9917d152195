#pragma once

namespace quendix {

// A size in points (or pixels where a field says so).
struct Size {
  double width = 0;
  double height = 0;

  bool operator==(const Size&) const = default;
};

}  // namespace quendix
