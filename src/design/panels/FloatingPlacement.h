#pragma once

#include <optional>
#include <vector>

#include "foundation/Geometry.h"

namespace quendix::design {

// The one rule that keeps the program's floating surfaces (the status item's
// window, the launcher, the Notes panel, the upload cards and their notice,
// the toasts) from covering each other. Each kind of surface keeps clear of
// the kinds ranked before it, so no two ever chase each other: the status
// item's window and the launcher stay where they hang, the cards keep clear
// of them and of the Notes panel, the toasts keep clear of all of these.

// Which way a surface leaves a frame it would cover.
enum class ClearWay {
  down,   // under it, down the column
  left,   // to its left, at the same height
  right,  // to its right, at the same height
};

// Where a surface that wants `wanted` goes: there when it meets none of
// `occupied`; otherwise it moves the first of `ways` past each frame it
// meets, `gap` clear of it, as often as it meets another. A way that takes
// it out of `visible` is given up and the next is tried, again from
// `wanted`. None when no way finds a clear place inside `visible`.
std::optional<BottomLeftOriginRect> clearPlace(const BottomLeftOriginRect& wanted,
                                               const std::vector<BottomLeftOriginRect>& occupied,
                                               const BottomLeftOriginRect& visible,
                                               const std::vector<ClearWay>& ways, double gap);

// The ways a surface beside a column tries: away from the screen's edge it
// hangs on (left of it, right in right-to-left layouts), then the other side,
// then down.
std::vector<ClearWay> besideThenDown(bool rightToLeft);

}  // namespace quendix::design
