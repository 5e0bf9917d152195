#include <gtest/gtest.h>

#include "foundation/Geometry.h"

namespace quendix {
namespace {

TEST(Geometry, RectanglesAreHalfOpenAndTouchingOnesDoNotOverlap) {
  const Rect r{10, 20, 100, 50};
  struct {
    Point p;
    bool inside;
  } points[] = {{{10, 20}, true},
                {{109.5, 69.5}, true},
                {{110, 30}, false},
                {{50, 70}, false},
                {{9.99, 30}, false}};
  for (const auto& c : points) EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;

  struct {
    Rect other;
    std::optional<Rect> overlap;
  } others[] = {
      {{0, 0, 20, 30}, Rect{10, 20, 10, 10}},
      {{110, 20, 10, 10}, std::nullopt},  // touches the right edge
      {{10, 70, 10, 10}, std::nullopt},   // touches the bottom edge
      {{-5, -5, 500, 500}, r},
      {{50, 30, 0, 10}, std::nullopt},  // no width
  };
  for (const auto& c : others) {
    EXPECT_EQ(r.intersection(c.other), c.overlap);
    EXPECT_EQ(r.intersects(c.other), c.overlap.has_value());
  }
  EXPECT_EQ(r.size(), (Size{100, 50}));
  EXPECT_TRUE((Rect{0, 0, 0, 5}).isEmpty());
}

TEST(Geometry, PixelRectanglesOverlapAndTruncateLikeTheirPointCounterparts) {
  const PixelRect r{10, 20, 100, 50};
  EXPECT_TRUE(r.contains(10, 20));
  EXPECT_FALSE(r.contains(110, 20));
  EXPECT_EQ(r.intersection(PixelRect{0, 0, 20, 30}), (PixelRect{10, 20, 10, 10}));
  EXPECT_EQ(r.intersection(PixelRect{110, 20, 5, 5}), std::nullopt);
  EXPECT_EQ(PixelRect::truncating(Rect{1.9, -2.5, 3.99, 4}), (PixelRect{1, -2, 3, 4}));
}

}  // namespace
}  // namespace quendix
