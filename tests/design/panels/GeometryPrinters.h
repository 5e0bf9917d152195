#pragma once

#include <ostream>

#include "foundation/Geometry.h"

namespace quendix {

inline void PrintTo(const BottomLeftOriginRect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
inline void PrintTo(const Point& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const Size& s, std::ostream* os) {
  *os << s.width << " x " << s.height;
}

}  // namespace quendix
