#include "design/SegmentedControl.h"

#include <numbers>

namespace quendix::design {

double segmentChipWidth(double titleWidth, std::optional<double> fixedWidth) {
  return fixedWidth ? *fixedWidth : titleWidth + 2 * kSegmentChipInset;
}

Size segmentedTraySize(std::span<const double> chipWidths) {
  double width = 2 * kSegmentTrayPadding;
  for (double w : chipWidths) width += w;
  if (!chipWidths.empty()) width += kSegmentSpacing * static_cast<double>(chipWidths.size() - 1);
  const double height = 2 * kSegmentTrayPadding + (chipWidths.empty() ? 0 : kSegmentChipHeight);
  return {width, height};
}

SegmentChipLook segmentChipLook(const HUDPalette& hud, bool selected) {
  if (selected) return {hud.fg, hud.segOn, 0.08, hud.cborder};
  return {hud.muted, std::nullopt, 0, std::nullopt};
}

double disclosureChevronAngle(bool expanded, bool rightToLeft) {
  if (!expanded) return 0;
  return rightToLeft ? -std::numbers::pi / 2 : std::numbers::pi / 2;
}

}  // namespace quendix::design
