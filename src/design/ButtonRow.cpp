#include "design/ButtonRow.h"

#include <algorithm>
#include <cstddef>

namespace quendix::design {

EqualButtonsRowMeasure measureEqualButtonsRow(std::optional<double> proposedWidth,
                                              std::span<const double> idealWidths, double spacing) {
  const auto n = static_cast<double>(idealWidths.size());
  double widest = 0;
  for (double w : idealWidths) widest = std::max(widest, w);
  const double natural = n * widest + std::max(0.0, n - 1) * spacing;
  const bool fits = !proposedWidth || *proposedWidth + 0.5 >= natural;
  return {fits, natural};
}

double equalButtonsRowWidth(std::optional<double> proposedWidth,
                            const EqualButtonsRowMeasure& measure) {
  return proposedWidth ? *proposedWidth : measure.naturalWidth;
}

double equalButtonsRowHeight(bool fits, std::span<const double> heights, double spacing) {
  if (fits) {
    double tallest = 0;
    for (double h : heights) tallest = std::max(tallest, h);
    return tallest;
  }
  double sum = 0;
  for (double h : heights) sum += h;
  if (heights.size() >= 2) sum += static_cast<double>(heights.size() - 1) * spacing;
  return sum;
}

std::vector<Rect> equalButtonsRowSlots(const Rect& bounds, std::span<const double> idealWidths,
                                       std::span<const double> heights, double spacing) {
  std::vector<Rect> slots;
  const std::size_t n = idealWidths.size();
  if (n == 0) return slots;
  slots.reserve(n);
  if (measureEqualButtonsRow(bounds.width, idealWidths, spacing).fits) {
    const double w = (bounds.width - static_cast<double>(n - 1) * spacing) / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i)
      slots.push_back(
          {bounds.x + static_cast<double>(i) * (w + spacing), bounds.y, w, bounds.height});
    return slots;
  }
  double y = bounds.y;
  for (std::size_t i = 0; i < n; ++i) {
    const double h = i < heights.size() ? heights[i] : 0;
    slots.push_back({bounds.x, y, bounds.width, h});
    y += h + spacing;
  }
  return slots;
}

}  // namespace quendix::design
