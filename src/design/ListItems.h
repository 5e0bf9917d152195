#pragma once

#include <optional>

#include "design/Color.h"
#include "design/HUDPalette.h"

namespace quendix::design {

// Small HUD controls: the progress bar, selectable list items, badges and
// link buttons.

// A thin bar filled from the leading edge, 6 px high.
inline constexpr double kProgressBarHeight = 6;
// A change of fraction slides the fill's end over this long (eased out), at
// once under Reduce Motion.
inline constexpr double kProgressSlideSeconds = 0.15;
// The part of the bar filled for `fraction`: 0 below 0, 1 from 1, and 1 for
// a value that is not a number (a full bar rather than a vanished one).
double progressFilled(double fraction);

// A row of a selectable list: a rounded plate showing hover, press and
// selection. Selection wins over hover, hover over press.
struct ListItemLook {
  Color label;
  std::optional<Color> plate;   // none: clear
  std::optional<Color> border;  // 1.5 px inside the plate's outline
};
ListItemLook listItemLook(const HUDPalette& hud, bool selected, bool hovering, bool pressed);
inline constexpr double kListItemBorderWidth = 1.5;
// Hover changes ease over 0.1 s (none under Reduce Motion); selection and
// press change at once.
inline constexpr double kListItemHoverSeconds = 0.1;

// A one-line tag, 18 px high, 6 px either side of its text (11 px medium).
struct BadgeLook {
  Color text;
  std::optional<Color> plate;   // none: clear
  std::optional<Color> border;  // 1 px inside
};
BadgeLook badgeLook(const HUDPalette& hud, bool outlined);
inline constexpr double kBadgeHeight = 18;
inline constexpr double kBadgePadding = 6;
inline constexpr double kBadgeRadius = 5;

// A text button in the link colour with an optional trailing 13 px icon 4 px
// after the title, at least 24 high; underlined only while the pointer is
// over it and it is enabled.
inline bool linkUnderlined(bool hovering, bool enabled) {
  return hovering && enabled;
}
inline constexpr double kLinkIconSize = 13;
inline constexpr double kLinkIconLineWidth = 2;
inline constexpr double kLinkIconSpacing = 4;
inline constexpr double kLinkMinHeight = 24;
inline constexpr double kLinkFocusRingRadius = 4;

}  // namespace quendix::design
