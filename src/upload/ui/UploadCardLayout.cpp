#include "upload/ui/UploadCardLayout.h"

#include <algorithm>
#include <cmath>

#include "design/panels/FloatingPlacement.h"

namespace quendix {

namespace {

std::optional<design::ScreenInfo> screenOfTray(
    const std::vector<design::ScreenInfo>& all,
    const std::optional<BottomLeftOriginRect>& trayIcon) {
  if (!trayIcon) return std::nullopt;
  for (const auto& screen : all) {
    if (screen.frame.intersection(*trayIcon)) return screen;
  }
  return std::nullopt;
}

// Halves away from zero, as the placement's rounding rule says.
double roundedPoint(double value) {
  return std::round(value);
}

double cornerX(const BottomLeftOriginRect& visibleFrame, double width, bool rightToLeft) {
  return rightToLeft ? visibleFrame.minX() + kCardScreenMargin
                     : visibleFrame.maxX() - kCardScreenMargin - width;
}

}  // namespace

std::optional<design::ScreenInfo> cardScreen(const design::Screens& screens,
                                             const std::optional<BottomLeftOriginRect>& trayIcon) {
  const auto all = screens.screens();
  if (auto screen = screenOfTray(all, trayIcon)) return screen;
  if (!all.empty()) return all.front();
  return screens.mainScreen();
}

std::optional<design::ScreenInfo> noticeScreen(
    const design::Screens& screens, const std::optional<BottomLeftOriginRect>& trayIcon) {
  if (auto screen = screenOfTray(screens.screens(), trayIcon)) return screen;
  return screens.mainScreen();
}

std::vector<BottomLeftOriginRect> cardColumnFrames(
    const BottomLeftOriginRect& visibleFrame, const std::vector<Size>& sizes, bool rightToLeft,
    const std::vector<BottomLeftOriginRect>& keepClear) {
  std::vector<BottomLeftOriginRect> frames;
  double top = visibleFrame.maxY() - kCardScreenMargin;
  for (const auto& size : sizes) {
    if (static_cast<int>(frames.size()) >= kMaximumCardsInColumn) break;
    const double x = cornerX(visibleFrame, size.width, rightToLeft);
    const auto card = design::clearPlace({x, top - size.height, size.width, size.height}, keepClear,
                                         visibleFrame, {design::ClearWay::down}, kCardGap);
    if (!card || card->minY() < visibleFrame.minY()) break;
    frames.push_back({roundedPoint(card->x), roundedPoint(card->y), size.width, size.height});
    top = card->minY() - kCardGap;
  }
  return frames;
}

BottomLeftOriginRect noticeFrame(const BottomLeftOriginRect& visibleFrame, Size size,
                                 bool rightToLeft,
                                 const std::vector<BottomLeftOriginRect>& keepClear) {
  const auto placed = cardColumnFrames(visibleFrame, {size}, rightToLeft, keepClear);
  if (!placed.empty()) return placed.front();
  return {roundedPoint(cornerX(visibleFrame, size.width, rightToLeft)),
          roundedPoint(visibleFrame.maxY() - kCardScreenMargin - size.height), size.width,
          size.height};
}

double clampedTrackProgress(double progress) {
  if (!(progress >= 0)) return 0;
  return std::min(progress, 1.0);
}

TrackFill trackFill(double barWidth, double progress, bool rightToLeft) {
  const double width =
      std::max(kTrackHeight, std::max(barWidth, 0.0) * clampedTrackProgress(progress));
  return {rightToLeft ? barWidth - width : 0.0, width};
}

double trackAnimationSeconds(bool reduceMotion) {
  return reduceMotion ? 0.0 : 0.15;
}

}  // namespace quendix
