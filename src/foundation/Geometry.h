#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace quendix {

// Plane geometry in points, the unit of screen positions (on X11 a point is
// a pixel of the root window). The global screen has its origin at the top
// left and y growing down, unless a name says otherwise ("bottomLeftOrigin...").
// Panel and window placement reckons from the bottom left with y growing up;
// those rectangles are `BottomLeftOriginRect`, a type of their own, so the
// two systems meet only through `flipped`.

struct Point {
  double x = 0;
  double y = 0;

  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;

  bool operator==(const Size&) const = default;
};

// An axis-aligned rectangle: origin and size. Sizes are expected not to be
// negative; a rectangle with no area is empty.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  Size size() const { return {width, height}; }
  bool isEmpty() const { return width <= 0 || height <= 0; }

  // Half-open: the left and top edges belong to the rectangle, the right and
  // bottom edges do not.
  bool contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }

  // The overlap with `other`; nothing when the two do not overlap or only
  // touch (an empty overlap).
  std::optional<Rect> intersection(const Rect& other) const {
    const double left = std::max(minX(), other.minX());
    const double top = std::max(minY(), other.minY());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::min(maxY(), other.maxY());
    if (right <= left || bottom <= top) return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
  }
  bool intersects(const Rect& other) const { return intersection(other).has_value(); }

  bool operator==(const Rect&) const = default;
};

// A rectangle whose origin is its bottom-left corner, in the system whose
// y 0 is the bottom edge of the first screen and grows up.
struct BottomLeftOriginRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  Size size() const { return {width, height}; }
  bool isEmpty() const { return width <= 0 || height <= 0; }

  // The overlap with `other`; nothing when the two do not overlap or only
  // touch.
  std::optional<BottomLeftOriginRect> intersection(const BottomLeftOriginRect& other) const {
    const double left = std::max(minX(), other.minX());
    const double bottom = std::max(minY(), other.minY());
    const double right = std::min(maxX(), other.maxX());
    const double top = std::min(maxY(), other.maxY());
    if (right <= left || top <= bottom) return std::nullopt;
    return BottomLeftOriginRect{left, bottom, right - left, top - bottom};
  }

  // The smallest rectangle with whole-number edges that holds this one.
  BottomLeftOriginRect integral() const {
    const double left = std::floor(minX());
    const double bottom = std::floor(minY());
    return {left, bottom, std::ceil(maxX()) - left, std::ceil(maxY()) - bottom};
  }

  bool operator==(const BottomLeftOriginRect&) const = default;
};

// The same area in the other system. `firstScreenHeight` is the height of
// the first screen, the one whose top-left corner is the origin of `Rect`.
inline BottomLeftOriginRect flipped(const Rect& r, double firstScreenHeight) {
  return {r.x, firstScreenHeight - r.y - r.height, r.width, r.height};
}
inline Rect flipped(const BottomLeftOriginRect& r, double firstScreenHeight) {
  return {r.x, firstScreenHeight - r.y - r.height, r.width, r.height};
}
// A point between the two systems; the flip is its own inverse.
inline Point flippedPoint(Point p, double firstScreenHeight) {
  return {p.x, firstScreenHeight - p.y};
}

// A rectangle in whole pixels, for code that addresses pixel memory (X11
// images, frame buffers). The same coordinate system as `Rect`.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  bool contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
  // The overlap with `other`; nothing when they do not overlap.
  std::optional<PixelRect> intersection(const PixelRect& other) const {
    const int left = std::max(x, other.x);
    const int top = std::max(y, other.y);
    const int right = std::min(x + width, other.x + other.width);
    const int bottom = std::min(y + height, other.y + other.height);
    if (right <= left || bottom <= top) return std::nullopt;
    return PixelRect{left, top, right - left, bottom - top};
  }
  // `r` with every coordinate cut to a whole pixel towards zero.
  static PixelRect truncating(const Rect& r) {
    return {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
            static_cast<int>(r.height)};
  }

  bool operator==(const PixelRect&) const = default;
};

}  // namespace quendix
