#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "design/Color.h"
#include "design/HUDPalette.h"
#include "foundation/Geometry.h"

namespace quendix::design {

// A row of text chips on a rounded tray; the chip of the selected value is
// raised. No hover or press look, no animation.
inline constexpr double kSegmentChipHeight = 26;
inline constexpr double kSegmentChipRadius = 7;
inline constexpr double kSegmentChipInset = 9;  // either side of a title without a fixed width
inline constexpr double kSegmentSpacing = 2;
inline constexpr double kSegmentTrayPadding = 2;
inline constexpr double kSegmentTrayRadius = 9;

// A chip is `fixedWidth` wide when set (whatever its title), else its
// title's width and 9 either side.
double segmentChipWidth(double titleWidth, std::optional<double> fixedWidth);
// The tray around chips of these widths: 2 between chips and 2 all round;
// 4 by 4 with no chips.
Size segmentedTraySize(std::span<const double> chipWidths);

struct SegmentChipLook {
  Color title;
  std::optional<Color> plate;   // none: clear
  double shadowOpacity;         // black, blur 1, 1 down
  std::optional<Color> border;  // 1 px inside
};
SegmentChipLook segmentChipLook(const HUDPalette& hud, bool selected);

// The chip of `options` equal to `selection`, if any.
template <typename T, typename Options>
std::optional<std::size_t> segmentIndexOf(const Options& options, const T& selection) {
  std::size_t i = 0;
  for (const auto& option : options) {
    if (option.first == selection) return i;
    ++i;
  }
  return std::nullopt;
}

// A header (chevron and title in the link colour) that shows or hides
// content under it, indented 18 to line up with the title.
inline constexpr double kDisclosureChevronSize = 14;
inline constexpr double kDisclosureChevronLineWidth = 2;
inline constexpr double kDisclosureSpacing = 4;
inline constexpr double kDisclosureContentInset = 18;
inline constexpr double kDisclosureHeaderMinHeight = 24;
inline constexpr double kDisclosureFocusRingRadius = 4;
inline constexpr double kDisclosureTurnSeconds = 0.15;
// The chevron's turn in radians, clockwise on screen: none while collapsed,
// a quarter turn when expanded, the other way in a right-to-left layout
// (where the glyph is drawn mirrored), so it points down either way.
double disclosureChevronAngle(bool expanded, bool rightToLeft);

}  // namespace quendix::design
