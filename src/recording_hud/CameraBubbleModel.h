#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "design/HUDPalette.h"
#include "foundation/Published.h"

namespace quendix {
class CameraStream;
}

namespace quendix::hud {

// The bubble's three sizes, smallest first; stored as "s", "m" and "l".
enum class CameraBubbleSize { small, medium, large };

inline constexpr std::array<CameraBubbleSize, 3> allCameraBubbleSizes = {
    CameraBubbleSize::small, CameraBubbleSize::medium, CameraBubbleSize::large};

std::string rawValue(CameraBubbleSize size);
// Exactly "s", "m" or "l".
std::optional<CameraBubbleSize> cameraBubbleSize(const std::string& raw);
double diameter(CameraBubbleSize size);
std::string letter(CameraBubbleSize size);
std::string title(CameraBubbleSize size);

// The ring and band around the camera circle on each side.
inline constexpr double bubbleInset = 4;
// The square panel and view around a bubble of this size.
inline double bubbleSide(CameraBubbleSize size) { return diameter(size) + 2 * bubbleInset; }

// What the bubble shows; the preview manager writes `session` and `size`
// and answers the two callbacks. Main thread.
class CameraBubbleModel {
 public:
  // The camera whose picture is shown; none shows the placeholder figure.
  Published<std::shared_ptr<CameraStream>> session;
  Published<CameraBubbleSize> size{CameraBubbleSize::medium};
  std::function<void(CameraBubbleSize)> onSize = [](CameraBubbleSize) {};
  std::function<void()> onHide = [] {};
};

// The bubble's colours in sRGB, by contrast variant.
struct CameraBubbleColors {
  design::Color rim;
  design::Color innerDisc;
  design::Color cameraBackground;
  design::Color placeholder;
  design::Color stripBackground;
  std::optional<design::Color> stripBorder;
  design::Color glyph;
  design::Color selectedBackground;
  design::Color divider;
};
CameraBubbleColors cameraBubbleColors(const design::HUDPalette& hud);

// One circle or ellipse of the placeholder silhouette, centred at
// (centerX, centerY) in the camera circle (y grows downwards).
struct BubbleEllipse {
  double centerX, centerY, width, height;
  bool operator==(const BubbleEllipse&) const = default;
};

// Where the parts of the bubble go for a size, in the view's square
// (origin top left).
struct CameraBubbleLayout {
  double side;
  double diameter;
  double cameraOrigin;  // the camera circle's left and top
  BubbleEllipse head;
  BubbleEllipse shoulders;
  double stripBottomPadding;
  bool operator==(const CameraBubbleLayout&) const = default;
};
CameraBubbleLayout cameraBubbleLayout(CameraBubbleSize size);

// The spoken texts and the named accessibility actions, in order.
inline constexpr const char* cameraBubbleAccessibilityLabel = "Camera preview, only you can see it";
inline constexpr const char* hidePreviewTitle = "Hide preview (camera keeps recording)";

// The part of a width × height picture that aspect-fills a square: the
// centred square crop (x, y, side).
struct SquareCrop {
  int x, y, side;
  bool operator==(const SquareCrop&) const = default;
};
SquareCrop aspectFillCrop(int width, int height);

}  // namespace quendix::hud
