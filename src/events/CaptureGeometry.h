#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "foundation/Geometry.h"

namespace quendix {

// The capture's geometry as the tracker and its handlers see it, and the
// coordinate changes between the input's system (origin at the bottom left of
// the primary screen, y up) and the record's (points relative to the top-left
// corner of the captured area). Plain values; the tracker guards its copy.
struct CaptureGeometry {
  // The captured area, top-left origin, y down (as the capture gives it).
  Rect recordableSourceRect;
  // The captured display's frame, as the capture reports it.
  Rect displayFrame;
  // The first screen's frame in bottom-left-origin coordinates; its height
  // flips y between the two systems. Absent until known.
  std::optional<Rect> primaryScreenFrame;

  // Coarse test of a bottom-left-origin point against the recordable area
  // with a 10-point margin, flipped with the display's height.
  bool coarselyContains(Point bottomLeftOriginPoint) const;
  // A bottom-left-origin point in top-left-origin global coordinates; kept as
  // it is while the primary screen is unknown.
  Point flipped(Point bottomLeftOriginPoint) const;
  // Whether a top-left-origin point lies in the recordable area grown by one
  // point on each side.
  bool finelyContains(Point topLeftOriginPoint) const;
  // A top-left-origin point relative to the recordable area's origin,
  // rounded to whole points (halves away from zero).
  std::pair<std::int64_t, std::int64_t> relativeCoordinates(Point topLeftOriginPoint) const;
  // A bottom-left-origin rectangle clipped to the recordable area, in
  // top-left-origin global coordinates; nothing when they do not overlap.
  std::optional<Rect> clipToRecordableArea(const Rect& bottomLeftOriginRect) const;

  bool operator==(const CaptureGeometry&) const = default;
};

}  // namespace quendix
