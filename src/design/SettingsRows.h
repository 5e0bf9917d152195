#pragma once

#include <functional>

#include "foundation/Geometry.h"

namespace quendix::design {

// The metrics shared by every settings row, also by rows the settings window
// and the setup lay out themselves.
inline constexpr double kSettingsSectionRadius = 10;
inline constexpr double kSettingsRowMinHeight = 52;
struct SettingsRowInsets {
  double top = 10;
  double leading = 12;
  double bottom = 10;
  double trailing = 12;
};
inline constexpr SettingsRowInsets kSettingsRowInsets{};
// How far a stacked accessory is indented under a row with a leading view:
// the 28 px well and the 10 px after it.
inline constexpr double kSettingsStackedIndent = 38;

// A section: heading, card, footer 8 apart; heading and footer inset 2.
inline constexpr double kSettingsSectionSpacing = 8;
inline constexpr double kSettingsSectionTextInset = 2;
// A row: leading view and text 10 apart, title and subtitle 2 apart, title
// and info button 5 apart, content and accessory 12 apart (8 when stacked).
inline constexpr double kSettingsRowLeadingSpacing = 10;
inline constexpr double kSettingsRowTextSpacing = 2;
inline constexpr double kSettingsRowInfoSpacing = 5;
inline constexpr double kSettingsRowAccessorySpacing = 12;
inline constexpr double kSettingsRowStackedSpacing = 8;
inline constexpr double kSettingsRowTitleSize = 13;

// No indent without a leading view.
inline double settingsStackedIndent(bool hasLeading) {
  return hasLeading ? kSettingsStackedIndent : 0;
}

// Where a row's content and accessory go in `width` (inside the row's
// insets): side by side while the content's ideal width, the spacing and
// the accessory fit, both centred vertically and the content taking the rest
// of the width; otherwise the content across the full width and the
// accessory 8 below it, indented. The accessory keeps its ideal size.
// `contentHeight` gives the content's height at a width (its text wraps).
struct SettingsRowArrangement {
  bool stacked = false;
  Rect content;
  Rect accessory;
  double height = 0;
};
SettingsRowArrangement arrangeSettingsRow(double width, double contentIdealWidth,
                                          const std::function<double(double)>& contentHeight,
                                          Size accessory, double stackedIndent);

// A row's height: its arranged content plus the insets, at least the minimum.
double settingsRowHeight(double arrangedHeight, const SettingsRowInsets& insets = {});

}  // namespace quendix::design
