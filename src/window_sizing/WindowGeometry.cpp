#include "window_sizing/WindowGeometry.h"

#include <cmath>

namespace quendix {

std::optional<Rect> windowBounds(WindowServer& server, std::uint32_t windowNumber) {
  const auto list = server.onScreenWindows();
  if (!list) return std::nullopt;
  for (const auto& entry : *list) {
    if (entry.windowNumber == windowNumber && entry.bounds) return entry.bounds;
  }
  return std::nullopt;
}

Rect cocoaRect(const Rect& quartzRect, const std::vector<WindowScreen>& screens) {
  if (screens.empty()) return quartzRect;
  const double h = screens.front().frame.height;
  return Rect{quartzRect.x, h - quartzRect.y - quartzRect.height, quartzRect.width,
              quartzRect.height};
}

std::string sizeText(double width, double height) {
  const auto whole = [](double v) {
    return std::to_string(static_cast<long long>(std::trunc(v)));
  };
  return "\u2066" + whole(width) + " \u00D7 " + whole(height) + "\u2069";
}

std::optional<WindowScreen> screen(const Rect& windowBounds,
                                   const std::vector<WindowScreen>& screens) {
  // Screens are in screen coordinates; comparing the window-server rectangle
  // as it stands picks the wrong screen whenever screens are stacked.
  const Rect flipped = cocoaRect(windowBounds, screens);
  for (const auto& s : screens) {
    if (s.frame.intersects(flipped)) return s;
  }
  return std::nullopt;
}

}  // namespace quendix
