#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Published.h"

namespace quendix::hud {

// The eight resize handles of a selection, in hit-test order. Names follow
// bottom-left-origin coordinates: the top edge is the maxY edge.
enum class AreaHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };
inline constexpr int areaHandleCount = 8;
std::optional<AreaHandle> areaHandle(int rawValue);

// The handles' centres, in AreaHandle order.
std::array<Point, areaHandleCount> handlePoints(const BottomLeftOriginRect& r);

// `rect` with the grabbed edges following `point`; dragged past the far edge
// it flips instead of turning negative.
BottomLeftOriginRect resizedRect(AreaHandle handle, const BottomLeftOriginRect& rect, Point point);

// What the selection canvas paints, in its own coordinates (bottom-left
// origin, the display's origin at 0, 0): a scrim over everything but the
// cutout, and when the outline is on, the outline, the handles and the size
// label around it.
struct SelectionCanvasState {
  std::optional<BottomLeftOriginRect> cutout;
  double outlineWidth = 1.5;
  bool showsHandles = false;
  std::optional<std::string> sizeLabel;

  bool operator==(const SelectionCanvasState&) const = default;
};

namespace canvas {
inline constexpr double handleSize = 9;
inline constexpr double handleLineWidth = 1.5;
inline constexpr double labelHeight = 22;

// Whether anything beyond the scrim is drawn.
bool drawsDecorations(const SelectionCanvasState& state);
// The outline's path: the cutout grown by half the line width.
BottomLeftOriginRect outlineRect(const BottomLeftOriginRect& cutout, double lineWidth);
// A handle's filled square (9 × 9 less half the stroke on every side).
BottomLeftOriginRect handleRect(Point centre);
// The size label's pill for a text `textWidth` wide.
BottomLeftOriginRect labelPill(const BottomLeftOriginRect& cutout, double textWidth);
}  // namespace canvas

// The toolbar's size presets, in their order.
enum class AreaPreset { hd720, hd1080, square, wide1440 };
inline constexpr std::array<AreaPreset, 4> allAreaPresets{AreaPreset::hd720, AreaPreset::hd1080,
                                                         AreaPreset::square, AreaPreset::wide1440};
Size presetSize(AreaPreset preset);

// What the toolbar shows; the selector writes the sizes and the callbacks.
class AreaToolbarModel {
 public:
  Published<Size> size{Size{}};
  Published<Size> screenSize{Size{}};
  std::function<void(AreaPreset)> onPreset = [](AreaPreset) {};
  std::function<void()> onCancel = [] {};
  std::function<void()> onStart = [] {};
};

namespace toolbar {
// The preset matches the selection's whole-point size.
bool isSelected(AreaPreset preset, Size selection);
// The preset fits the display (any preset before the first selection).
bool fits(AreaPreset preset, Size screen);
std::string accessibilityLabel(Size selection);
// Ctrl+A stands for the whole-display key here.
inline constexpr const char* hintText =
    "Drag to draw · arrows nudge 1 pt · Shift 10 pt · Ctrl+A whole display";
}  // namespace toolbar

}  // namespace quendix::hud
