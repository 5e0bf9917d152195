#include "events/CaptureGeometry.h"

#include <algorithm>
#include <cmath>

namespace quendix {

namespace {

// Margin, in points, of the coarse area test: the handlers make the exact
// test afterwards, so this only has to keep far-away input cheap to drop.
constexpr double kCoarseAreaMargin = 10.0;

// The fine test's margin: a pointer on the area's outermost pixel row still
// counts after rounding.
constexpr double kFineAreaMargin = 1.0;

Rect grown(const Rect& r, double by) {
  return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

}  // namespace

bool CaptureGeometry::coarselyContains(Point point) const {
  const Rect& r = recordableSourceRect;
  const Rect flippedArea{r.minX(), displayFrame.height - r.maxY(), r.width, r.height};
  return grown(flippedArea, kCoarseAreaMargin).contains(point);
}

Point CaptureGeometry::flipped(Point point) const {
  if (!primaryScreenFrame) return point;
  return {point.x, primaryScreenFrame->height - point.y};
}

bool CaptureGeometry::finelyContains(Point point) const {
  return grown(recordableSourceRect, kFineAreaMargin).contains(point);
}

std::pair<std::int64_t, std::int64_t> CaptureGeometry::relativeCoordinates(
    Point point) const {
  const Rect& r = recordableSourceRect;
  return {std::llround(point.x - r.x), std::llround(point.y - r.y)};
}

std::optional<Rect> CaptureGeometry::clipToRecordableArea(const Rect& rect) const {
  double y1 = rect.minY();
  double y2 = rect.maxY();
  if (primaryScreenFrame) {
    y1 = primaryScreenFrame->height - y1;
    y2 = primaryScreenFrame->height - y2;
  }
  const Rect flippedRect{std::min(rect.minX(), rect.maxX()), std::min(y1, y2),
                               std::abs(rect.maxX() - rect.minX()), std::abs(y2 - y1)};
  return flippedRect.intersection(recordableSourceRect);
}

}  // namespace quendix
