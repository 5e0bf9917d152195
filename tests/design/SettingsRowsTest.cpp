#include <gtest/gtest.h>

#include "design/SettingsRows.h"

namespace quendix::design {
namespace {

TEST(SettingsRowsTest, AccessoryBesideTheContentWhileBothFitElseUnderItIndented) {
  const auto lines = [](double width) { return width >= 200 ? 16.0 : 34.0; };
  const Size accessory{34, 24};
  // 300 + 12 + 34 = 346 exactly fits.
  SettingsRowArrangement side = arrangeSettingsRow(346, 300, lines, accessory, 38);
  EXPECT_FALSE(side.stacked);
  EXPECT_DOUBLE_EQ(side.content.width, 300);
  EXPECT_DOUBLE_EQ(side.accessory.x, 312);
  EXPECT_DOUBLE_EQ(side.height, 24);
  EXPECT_DOUBLE_EQ(side.content.y, 4);  // centred against the accessory

  for (double indent : {38.0, 0.0}) {
    SettingsRowArrangement stacked = arrangeSettingsRow(345, 300, lines, accessory, indent);
    EXPECT_TRUE(stacked.stacked);
    EXPECT_DOUBLE_EQ(stacked.content.width, 345);
    EXPECT_DOUBLE_EQ(stacked.accessory.x, indent);
    EXPECT_DOUBLE_EQ(stacked.accessory.y, 16 + 8);
    EXPECT_DOUBLE_EQ(stacked.height, 16 + 8 + 24);
  }
  EXPECT_DOUBLE_EQ(settingsStackedIndent(true), 38);
  EXPECT_DOUBLE_EQ(settingsStackedIndent(false), 0);
}

TEST(SettingsRowsTest, RowIsAtLeast52HighAndGrowsWithItsContent) {
  EXPECT_DOUBLE_EQ(settingsRowHeight(24), 52);
  EXPECT_DOUBLE_EQ(settingsRowHeight(32), 52);
  EXPECT_DOUBLE_EQ(settingsRowHeight(33), 53);
  EXPECT_DOUBLE_EQ(settingsRowHeight(60), 80);
}

}  // namespace
}  // namespace quendix::design
