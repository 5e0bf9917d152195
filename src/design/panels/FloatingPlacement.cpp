#include "design/panels/FloatingPlacement.h"

namespace quendix::design {

namespace {

bool meets(const BottomLeftOriginRect& a, const BottomLeftOriginRect& b) {
  return a.intersection(b).has_value();
}

bool inside(const BottomLeftOriginRect& r, const BottomLeftOriginRect& visible) {
  return r.minX() >= visible.minX() && r.maxX() <= visible.maxX() && r.minY() >= visible.minY() &&
         r.maxY() <= visible.maxY();
}

// Each move goes strictly one way and leaves the frame it met behind for
// good, so a way meets each frame at most once.
std::optional<BottomLeftOriginRect> along(BottomLeftOriginRect r,
                                          const std::vector<BottomLeftOriginRect>& occupied,
                                          const BottomLeftOriginRect& visible, ClearWay way,
                                          double gap) {
  for (std::size_t moves = 0; moves <= occupied.size(); ++moves) {
    const BottomLeftOriginRect* hit = nullptr;
    for (const auto& frame : occupied) {
      if (meets(r, frame)) {
        hit = &frame;
        break;
      }
    }
    if (hit == nullptr) return r;
    switch (way) {
      case ClearWay::down:
        r.y = hit->minY() - gap - r.height;
        break;
      case ClearWay::left:
        r.x = hit->minX() - gap - r.width;
        break;
      case ClearWay::right:
        r.x = hit->maxX() + gap;
        break;
    }
    if (!inside(r, visible)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<BottomLeftOriginRect> clearPlace(const BottomLeftOriginRect& wanted,
                                               const std::vector<BottomLeftOriginRect>& occupied,
                                               const BottomLeftOriginRect& visible,
                                               const std::vector<ClearWay>& ways, double gap) {
  for (const ClearWay way : ways) {
    if (auto placed = along(wanted, occupied, visible, way, gap)) return placed;
  }
  return std::nullopt;
}

std::vector<ClearWay> besideThenDown(bool rightToLeft) {
  return rightToLeft ? std::vector<ClearWay>{ClearWay::right, ClearWay::left, ClearWay::down}
                     : std::vector<ClearWay>{ClearWay::left, ClearWay::right, ClearWay::down};
}

}  // namespace quendix::design
