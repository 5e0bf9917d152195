#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "design/SegmentedControl.h"

namespace quendix::design {
namespace {

TEST(SegmentedControlTest, TrayIsTheChipsTheirSpacingAndTwoAllRound) {
  for (std::size_t n = 1; n <= 5; ++n) {
    const std::vector<double> widths(n, segmentChipWidth(37.5, 80));
    const Size tray = segmentedTraySize(widths);
    EXPECT_DOUBLE_EQ(tray.width, 80.0 * n + 2.0 * (n - 1) + 4) << n;
    EXPECT_DOUBLE_EQ(tray.height, 30) << n;
  }
  EXPECT_EQ(segmentedTraySize({}), (Size{4, 4}));
  EXPECT_DOUBLE_EQ(segmentChipWidth(37.5, std::nullopt), 55.5);
}

TEST(SegmentedControlTest, OnlyTheSelectedChipIsRaised) {
  const HUDPalette& hud = HUDPalette::dark();
  const SegmentChipLook on = segmentChipLook(hud, true);
  EXPECT_EQ(on.title, hud.fg);
  EXPECT_EQ(on.plate, hud.segOn);
  EXPECT_DOUBLE_EQ(on.shadowOpacity, 0.08);
  EXPECT_EQ(on.border, hud.cborder);
  const SegmentChipLook off = segmentChipLook(hud, false);
  EXPECT_EQ(off.title, hud.muted);
  EXPECT_FALSE(off.plate);
  EXPECT_DOUBLE_EQ(off.shadowOpacity, 0);
  EXPECT_FALSE(off.border);
}

TEST(SegmentedControlTest, SelectionIsFoundByValue) {
  const std::vector<std::pair<int, std::string>> options{{30, "30 fps"}, {60, "60 fps"}};
  EXPECT_EQ(segmentIndexOf(options, 60), 1u);
  EXPECT_EQ(segmentIndexOf(options, 24), std::nullopt);
}

TEST(SegmentedControlTest, ChevronTurnsAQuarterTowardsTheContent) {
  EXPECT_DOUBLE_EQ(disclosureChevronAngle(false, false), 0);
  EXPECT_DOUBLE_EQ(disclosureChevronAngle(false, true), 0);
  EXPECT_DOUBLE_EQ(disclosureChevronAngle(true, false), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(disclosureChevronAngle(true, true), -std::numbers::pi / 2);
}

}  // namespace
}  // namespace quendix::design
