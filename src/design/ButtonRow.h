#pragma once

#include <optional>
#include <span>
#include <vector>

#include "foundation/Geometry.h"

namespace quendix::design {

// The equal-width button row: buttons side by side, each as wide as the
// widest one's ideal width, or stacked one under the other at the row's full
// width when the row is too narrow for that. `spacing` is the gap between
// neighbours, horizontal or vertical. Widths and heights in points.

struct EqualButtonsRowMeasure {
  bool fits;            // side by side
  double naturalWidth;  // n × widest + (n − 1) × spacing
};
// The buttons fit when no width is proposed, or when the proposal plus half
// a point reaches the natural width (so rounding never stacks a row that was
// sized to its natural width).
EqualButtonsRowMeasure measureEqualButtonsRow(std::optional<double> proposedWidth,
                                              std::span<const double> idealWidths, double spacing);

// The width the row reports: all of a proposal (an infinite one included:
// the row is horizontally flexible), else its natural width.
double equalButtonsRowWidth(std::optional<double> proposedWidth,
                            const EqualButtonsRowMeasure& measure);

// The height the row reports, from each button's height at the reported
// width: the tallest side by side, else the sum plus the gaps. 0 without
// buttons.
double equalButtonsRowHeight(bool fits, std::span<const double> heights, double spacing);

// The slot of each button, in order, within `bounds`: side by side, equal
// slots of (width − (n − 1) × spacing) / n at the bounds' full height;
// stacked, the full width at each button's height (`heights`, at the bounds'
// width; read only when stacked) from the top down, extra height left empty
// below. A flexible button fills its slot; a fixed one keeps its width at the
// slot's leading edge.
std::vector<Rect> equalButtonsRowSlots(const Rect& bounds, std::span<const double> idealWidths,
                                       std::span<const double> heights, double spacing);

}  // namespace quendix::design
