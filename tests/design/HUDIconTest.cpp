#include <gtest/gtest.h>

#include "design/HUDIcon.h"
#include "design/SVGPath.h"

namespace quendix::design {
namespace {

bool insideBox(const Path& path, double low, double high) {
  for (const auto& e : path.elements()) {
    const int used = e.kind == Path::Element::Kind::cubic   ? 3
                     : e.kind == Path::Element::Kind::quad  ? 2
                     : e.kind == Path::Element::Kind::close ? 0
                                                            : 1;
    for (int i = 0; i < used; ++i) {
      const auto& p = e.points[static_cast<std::size_t>(i)];
      if (p.x < low || p.x > high || p.y < low || p.y > high) return false;
    }
  }
  return true;
}

TEST(HUDIconTest, EveryOutlineReadsWholeAndStaysInItsBox) {
  for (HUDIcon icon : allHUDIcons()) {
    SCOPED_TRACE(std::string(rawValue(icon)));
    EXPECT_TRUE(iconOutlinesReadWhole(icon));
    const IconPaths& paths = iconPaths(icon);
    EXPECT_FALSE(paths.stroke.empty() && paths.fill.empty());
    EXPECT_TRUE(insideBox(paths.stroke, 0, 24));
    EXPECT_TRUE(insideBox(paths.fill, 0, 24));
    EXPECT_EQ(hudIcon(rawValue(icon)), icon);
  }
  for (const auto& layer : logoLayers()) EXPECT_TRUE(insideBox(layer.path, 14, 244));
  EXPECT_EQ(logoLayers().size(), 5u);
}

TEST(HUDIconTest, NamesMatchExactly) {
  EXPECT_EQ(rawValue(HUDIcon::exclamationMark), "exclamationMark");
  EXPECT_EQ(hudIcon("check"), HUDIcon::check);
  EXPECT_FALSE(hudIcon("Check"));
  EXPECT_FALSE(hudIcon(""));
}

TEST(HUDIconTest, OutlinesAreBuiltOnceAndShared) {
  const IconPaths& first = iconPaths(HUDIcon::camera);
  const IconPaths& second = iconPaths(HUDIcon::camera);
  EXPECT_EQ(&first, &second);
}

TEST(HUDIconTest, StrokedAndFilledElementsGoToTheirOwnPath) {
  struct Case {
    HUDIcon icon;
    bool stroke;
    bool fill;
  };
  for (const auto& c : {Case{HUDIcon::pause, false, true}, Case{HUDIcon::play, false, true},
                        Case{HUDIcon::grip, false, true}, Case{HUDIcon::stopSquare, false, true},
                        Case{HUDIcon::record, true, true}, Case{HUDIcon::check, true, false},
                        Case{HUDIcon::search, true, false}}) {
    SCOPED_TRACE(std::string(rawValue(c.icon)));
    EXPECT_EQ(!iconPaths(c.icon).stroke.empty(), c.stroke);
    EXPECT_EQ(!iconPaths(c.icon).fill.empty(), c.fill);
  }
}

TEST(HUDIconTest, OnlyTheHorizontalChevronsMirror) {
  for (HUDIcon icon : allHUDIcons())
    EXPECT_EQ(mirrorsRightToLeft(icon),
              icon == HUDIcon::chevronLeft || icon == HUDIcon::chevronRight)
        << rawValue(icon);
}

TEST(HUDIconTest, PathInRectStretchesWithoutKeepingTheAspect) {
  const Path mapped = pathInRect(parseSVGPath("M0 0L24 24"), 24, 10, 5, 48, 24);
  ASSERT_EQ(mapped.elements().size(), 2u);
  EXPECT_EQ(mapped.elements()[0].points[0], (PathPoint{10, 5}));
  EXPECT_EQ(mapped.elements()[1].points[0], (PathPoint{58, 29}));
  EXPECT_DOUBLE_EQ(glyphStrokeWidth(2, 12), 1);
  EXPECT_DOUBLE_EQ(glyphStrokeWidth(2, 24), 2);
}

}  // namespace
}  // namespace quendix::design
