#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "design/Color.h"
#include "design/Theme.h"
#include "foundation/Clock.h"

namespace quendix::design {

// What the DS components draw, as functions the widgets paint from.

enum class ButtonVariant { primary, secondary, outline, ghost, destructive, inverted };
std::string_view rawValue(ButtonVariant variant);
std::optional<ButtonVariant> buttonVariant(std::string_view rawValue);

struct ButtonMetrics {
  double height;             // also the width of an icon-only button
  double horizontalPadding;  // none for icon-only buttons
  double labelSize;          // pixels
  double symbolSize;         // leading symbol of a text button
  double spinnerSize;
  double iconButtonSymbolSize;
};
ButtonMetrics buttonMetrics(Theme::ControlSize size);
// 8, or 6 for icon-only buttons.
double buttonCornerRadius(bool iconOnly);
// Medium, semibold for destructive and inverted.
Theme::FontWeight buttonLabelWeight(ButtonVariant variant);

struct ButtonColors {
  std::optional<Theme::ColorToken> text;
  std::optional<Theme::ColorToken> background;  // none: clear
  std::optional<Theme::ColorToken> border;      // 1 px inside the edge
};
// Pressed wins over hovered; both only count while enabled.
ButtonColors buttonColors(ButtonVariant variant, bool enabled, bool hovered, bool pressed);
// Disabled buttons are drawn at half opacity.
inline double buttonOpacity(bool enabled) {
  return enabled ? 1.0 : 0.5;
}

// The four inline message kinds.
enum class BannerKind { info, success, warning, error };
std::string_view rawValue(BannerKind kind);
std::optional<BannerKind> bannerKind(std::string_view rawValue);
Theme::ColorToken bannerFill(BannerKind kind);
Theme::ColorToken bannerAccent(BannerKind kind);
// Read before a banner's title: "Info", "Success", "Warning", "Error".
std::string bannerSpokenPrefix(BannerKind kind);
// "Warning: Low disk space".
std::string bannerSpokenTitle(BannerKind kind, std::string_view title);

// Seconds since 1 January 2001 00:00 UTC, the epoch the spinner and the
// skeleton count their turns from.
double referenceSeconds(Clock::WallTime when);
// One turn per second, locked to the wall clock so every spinner shows the
// same angle; degrees, clockwise on screen.
double spinnerAngleDegrees(Clock::WallTime when);
// A two-second pulse between 1 (even seconds) and 0.5 (odd seconds); 1
// throughout under Reduce Motion.
double skeletonOpacity(Clock::WallTime when, bool reduceMotion);

}  // namespace quendix::design
