#include "design/SettingsRows.h"

#include <algorithm>

namespace quendix::design {

SettingsRowArrangement arrangeSettingsRow(double width, double contentIdealWidth,
                                          const std::function<double(double)>& contentHeight,
                                          Size accessory, double stackedIndent) {
  SettingsRowArrangement out;
  const double gap = kSettingsRowAccessorySpacing;
  if (contentIdealWidth + gap + accessory.width <= width) {
    const double cw = std::max(0.0, width - gap - accessory.width);
    const double ch = contentHeight(cw);
    out.height = std::max(ch, accessory.height);
    out.content = {0, (out.height - ch) / 2, cw, ch};
    out.accessory = {cw + gap, (out.height - accessory.height) / 2, accessory.width,
                     accessory.height};
    return out;
  }
  out.stacked = true;
  const double ch = contentHeight(width);
  out.content = {0, 0, width, ch};
  out.accessory = {stackedIndent, ch + kSettingsRowStackedSpacing, accessory.width,
                   accessory.height};
  out.height = out.accessory.maxY();
  return out;
}

double settingsRowHeight(double arrangedHeight, const SettingsRowInsets& insets) {
  return std::max(kSettingsRowMinHeight, arrangedHeight + insets.top + insets.bottom);
}

}  // namespace quendix::design
