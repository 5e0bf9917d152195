#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "design/ButtonRow.h"

namespace quendix::design {
namespace {

TEST(ButtonRowTest, SideBySideWithinHalfAPointOfTheNaturalWidthElseStacked) {
  const std::vector<double> ideal{80, 120};
  const std::vector<double> heights{28, 28};
  struct Case {
    std::optional<double> proposal;
    bool fits;
    double width, height;
  };
  const double unlimited = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {std::nullopt, true, 248, 28}, {300, true, 300, 28},  {248, true, 248, 28},
      {247.6, true, 247.6, 28},      {247, false, 247, 64}, {unlimited, true, unlimited, 28},
  };
  for (const auto& c : cases) {
    const EqualButtonsRowMeasure m = measureEqualButtonsRow(c.proposal, ideal, 8);
    EXPECT_EQ(m.naturalWidth, 248);
    EXPECT_EQ(m.fits, c.fits) << c.proposal.value_or(-1);
    EXPECT_EQ(equalButtonsRowWidth(c.proposal, m), c.width) << c.proposal.value_or(-1);
    EXPECT_EQ(equalButtonsRowHeight(m.fits, heights, 8), c.height) << c.proposal.value_or(-1);
  }
}

TEST(ButtonRowTest, SlotsAreEqualSideBySideAndFullWidthWhenStacked) {
  const std::vector<double> ideal{80, 120};
  EXPECT_EQ(equalButtonsRowSlots({10, 5, 300, 40}, ideal, {}, 8),
            (std::vector<Rect>{{10, 5, 146, 40}, {164, 5, 146, 40}}));
  const std::vector<Rect> tight = equalButtonsRowSlots({0, 0, 247.6, 28}, ideal, {}, 8);
  ASSERT_EQ(tight.size(), 2u);
  EXPECT_NEAR(tight[0].width, 119.8, 1e-9);
  EXPECT_NEAR(tight[1].x, 127.8, 1e-9);
  EXPECT_EQ(equalButtonsRowSlots({0, 0, 247, 100}, ideal, std::vector<double>{28, 30}, 8),
            (std::vector<Rect>{{0, 0, 247, 28}, {0, 36, 247, 30}}))
      << "stacked: extra height stays empty below";
  EXPECT_EQ(
      equalButtonsRowSlots({0, 0, 50, 28}, std::vector<double>{80}, std::vector<double>{28}, 8),
      (std::vector<Rect>{{0, 0, 50, 28}}))
      << "a single button is given the whole row, even narrower than it";
}

TEST(ButtonRowTest, EmptyRowHasNoHeightAndNoSlots) {
  const EqualButtonsRowMeasure none = measureEqualButtonsRow(std::nullopt, {}, 8);
  EXPECT_TRUE(none.fits);
  EXPECT_EQ(equalButtonsRowWidth(std::nullopt, none), 0);
  EXPECT_EQ(equalButtonsRowWidth(120, measureEqualButtonsRow(120, {}, 8)), 120);
  EXPECT_EQ(equalButtonsRowHeight(true, {}, 8), 0);
  EXPECT_EQ(equalButtonsRowHeight(false, {}, 8), 0);
  EXPECT_TRUE(equalButtonsRowSlots({0, 0, 100, 20}, {}, {}, 8).empty());
}

}  // namespace
}  // namespace quendix::design
