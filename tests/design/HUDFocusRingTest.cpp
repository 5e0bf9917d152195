#include <gtest/gtest.h>

#include "design/HUDFocusRing.h"

namespace quendix::design {
namespace {

TEST(HUDFocusRingTest, OuterRingStaysConcentricAndInnerRingKeepsTheControlsCorners) {
  struct Case {
    double controlRadius;
    bool inset;
    double outset, ringRadius;
  };
  const Case cases[] = {
      {0, false, 2, 2},
      {0, true, 0, 0},
      {7, false, 2, 9},
      {10, true, 0, 10},
  };
  for (const auto& c : cases) {
    const HUDFocusRingGeometry g = hudFocusRingGeometry(c.controlRadius, c.inset);
    EXPECT_EQ(g.outset, c.outset) << c.controlRadius << " inset " << c.inset;
    EXPECT_EQ(g.cornerRadius, c.ringRadius) << c.controlRadius << " inset " << c.inset;
  }
}

TEST(HUDFocusRingTest, ForcedRingShowsWithoutFocus) {
  EXPECT_FALSE(hudFocusRingVisible(false, false));
  EXPECT_TRUE(hudFocusRingVisible(true, false));
  EXPECT_TRUE(hudFocusRingVisible(false, true));
}

}  // namespace
}  // namespace quendix::design
