#pragma once

#include <optional>
#include <string>

#include "design/HUDButtonStyle.h"
#include "design/StatusWell.h"

namespace quendix::setup {

// The shared layout of the setup window's rows: a status well, a title line
// with an optional badge and info button, an optional subtitle, an
// accessory at the trailing end and optional content under the row.
struct SetupRowMetrics {
  static constexpr double belowGap = 4;
  // The 28-point well and the 10-point gap: content below starts under the title.
  static constexpr double belowIndent = 38;
  static constexpr double accessorySpacing = 12;
  static constexpr double stackedIndent = 38;
  static constexpr double wellGap = 10;
  static constexpr double subtitleGap = 2;
  static constexpr double titleLineGap = 6;
  static constexpr double titleFontSize = 13;
  static constexpr double subtitleFontSize = 12;
  static constexpr double subtitleLineHeight = 16;
  static constexpr double insetTop = 10;
  static constexpr double insetLeading = 12;
  static constexpr double insetBottom = 10;
  static constexpr double insetTrailing = 12;
  static constexpr double minHeight = 52;
};

// The placeholder that stands in for a row while the window loads.
struct SetupSkeletonMetrics {
  struct Block {
    double width, height, cornerRadius;
  };
  static constexpr Block well{28, 28, 7};
  static constexpr Block title{140, 12, 4};
  static constexpr Block subtitle{240, 10, 4};
  static constexpr double wellGap = 10;
  static constexpr double barGap = 6;
};

// The colour of a row's subtitle.
enum class SubtitleTone { caption, warn };

// What a row shows left of its accessory.
struct SetupRowContent {
  design::StatusWellState well = design::StatusWellState::done();
  std::string title;
  std::optional<std::string> badge;
  bool badgeOutlined = false;
  std::optional<std::string> info;
  std::optional<std::string> subtitle;
  SubtitleTone subtitleTone = SubtitleTone::caption;
  // Replaces the merged reading of the well and the texts when present.
  std::optional<std::string> spokenLabel;

  friend bool operator==(const SetupRowContent&, const SetupRowContent&) = default;
};

// The style of a step's button in a row: primary when it is the next step,
// and only then the Return default.
design::HUDButtonStyle setupStepButtonStyle(bool prominent);

}  // namespace quendix::setup
