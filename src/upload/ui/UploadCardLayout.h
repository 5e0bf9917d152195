#pragma once

#include <optional>
#include <vector>

#include "design/panels/Screens.h"
#include "foundation/Geometry.h"

namespace quendix {

// Geometry of the upload cards, their notice and the progress track; all
// rectangles are bottom-left origin, as the panels place them.

inline constexpr double kUploadCardWidth = 360;  // the notice uses it too
inline constexpr double kCardScreenMargin = 12;
inline constexpr double kCardGap = 8;
inline constexpr int kMaximumCardsInColumn = 3;

// The screen the cards go on: the first whose frame meets the tray icon's
// frame, else the first screen, else the main one.
std::optional<design::ScreenInfo> cardScreen(const design::Screens& screens,
                                             const std::optional<BottomLeftOriginRect>& trayIcon);
// The notice's screen: the same search, but falls straight back to the
// main screen.
std::optional<design::ScreenInfo> noticeScreen(const design::Screens& screens,
                                               const std::optional<BottomLeftOriginRect>& trayIcon);

// The frames of a column of cards of these sizes, top to bottom, in the top
// corner on the tray's side (top left in right-to-left layouts); at most
// three, the rest get none. A card that would cover one of `keepClear`
// (the status item's own window, the Notes panel) goes below it; cards
// that would then leave the visible frame get none. Origins are rounded to
// whole points.
std::vector<BottomLeftOriginRect> cardColumnFrames(
    const BottomLeftOriginRect& visibleFrame, const std::vector<Size>& sizes, bool rightToLeft,
    const std::vector<BottomLeftOriginRect>& keepClear = {});
// Where the notice goes: like the first card (it may cover it).
BottomLeftOriginRect noticeFrame(const BottomLeftOriginRect& visibleFrame, Size size,
                                 bool rightToLeft,
                                 const std::vector<BottomLeftOriginRect>& keepClear = {});

// The notice row: mark, 8 apart, then the wrapping text; padded 12 top and
// bottom, 16 leading and 12 trailing, 360 wide.
struct NoticeMetrics {
  static constexpr double width = kUploadCardWidth;
  static constexpr double paddingTop = 12;
  static constexpr double paddingBottom = 12;
  static constexpr double paddingLeading = 16;
  static constexpr double paddingTrailing = 12;
  static constexpr double spacing = 8;
  static constexpr double markSize = 20;
  static constexpr double fontSize = 13;
  // What is left for the text on one line.
  static constexpr double textWidth = width - paddingLeading - paddingTrailing - markSize - spacing;
};

// The progress track: 6 high, radius 3; the fill is at least a 6 px nub.
inline constexpr double kTrackHeight = 6;
inline constexpr double kTrackRadius = 3;
// The progress clamped to 0…1: negative and not-a-number count as 0.
double clampedTrackProgress(double progress);
// The fill in the bar's own coordinates (x from the bar's left edge); it
// starts at the leading edge, the right one in right-to-left layouts.
struct TrackFill {
  double x = 0;
  double width = 0;
  bool operator==(const TrackFill&) const = default;
};
TrackFill trackFill(double barWidth, double progress, bool rightToLeft);
// A progress step animates (ease-out) for this long; at once under Reduce
// Motion.
double trackAnimationSeconds(bool reduceMotion);

}  // namespace quendix
