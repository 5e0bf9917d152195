#include "recording_hud/AreaSelection.h"

#include <algorithm>
#include <cmath>

namespace quendix::hud {

std::optional<AreaHandle> areaHandle(int rawValue) {
  if (rawValue < 0 || rawValue >= areaHandleCount) return std::nullopt;
  return static_cast<AreaHandle>(rawValue);
}

std::array<Point, areaHandleCount> handlePoints(const BottomLeftOriginRect& r) {
  return {Point{r.minX(), r.maxY()}, Point{r.midX(), r.maxY()}, Point{r.maxX(), r.maxY()},
          Point{r.maxX(), r.midY()}, Point{r.maxX(), r.minY()}, Point{r.midX(), r.minY()},
          Point{r.minX(), r.minY()}, Point{r.minX(), r.midY()}};
}

BottomLeftOriginRect resizedRect(AreaHandle handle, const BottomLeftOriginRect& rect, Point point) {
  double x1 = rect.minX();
  double x2 = rect.maxX();
  double y1 = rect.minY();
  double y2 = rect.maxY();
  switch (handle) {
    case AreaHandle::topLeft:
      x1 = point.x;
      y2 = point.y;
      break;
    case AreaHandle::top:
      y2 = point.y;
      break;
    case AreaHandle::topRight:
      x2 = point.x;
      y2 = point.y;
      break;
    case AreaHandle::right:
      x2 = point.x;
      break;
    case AreaHandle::bottomRight:
      x2 = point.x;
      y1 = point.y;
      break;
    case AreaHandle::bottom:
      y1 = point.y;
      break;
    case AreaHandle::bottomLeft:
      x1 = point.x;
      y1 = point.y;
      break;
    case AreaHandle::left:
      x1 = point.x;
      break;
  }
  return {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
}

namespace canvas {

bool drawsDecorations(const SelectionCanvasState& state) {
  return state.cutout.has_value() && state.outlineWidth > 0;
}

BottomLeftOriginRect outlineRect(const BottomLeftOriginRect& cutout, double lineWidth) {
  const double half = lineWidth / 2;
  return {cutout.x - half, cutout.y - half, cutout.width + lineWidth, cutout.height + lineWidth};
}

BottomLeftOriginRect handleRect(Point centre) {
  const double side = handleSize - handleLineWidth;
  return {centre.x - side / 2, centre.y - side / 2, side, side};
}

BottomLeftOriginRect labelPill(const BottomLeftOriginRect& cutout, double textWidth) {
  return {cutout.minX() - 1.5, cutout.maxY() + 8, std::ceil(textWidth) + 16, labelHeight};
}

}  // namespace canvas

Size presetSize(AreaPreset preset) {
  switch (preset) {
    case AreaPreset::hd720:
      return {1280, 720};
    case AreaPreset::hd1080:
      return {1920, 1080};
    case AreaPreset::square:
      return {1080, 1080};
    case AreaPreset::wide1440:
      return {1440, 900};
  }
  return {};
}

namespace toolbar {

bool isSelected(AreaPreset preset, Size selection) {
  const Size p = presetSize(preset);
  return std::trunc(selection.width) == p.width && std::trunc(selection.height) == p.height;
}

bool fits(AreaPreset preset, Size screen) {
  if (screen.width == 0 && screen.height == 0) return true;
  const Size p = presetSize(preset);
  return screen.width >= p.width && screen.height >= p.height;
}

std::string accessibilityLabel(Size selection) {
  return "Selected area " + std::to_string(static_cast<long long>(selection.width)) + " by " +
         std::to_string(static_cast<long long>(selection.height));
}

}  // namespace toolbar

}  // namespace quendix::hud
