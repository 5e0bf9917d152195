#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "GeometryPrinters.h"
#include "design/panels/FloatingPlacement.h"

namespace quendix::design {
namespace {

// A 1920 × 1080 screen whose top 28 points are the desktop's bar.
const BottomLeftOriginRect kVisible{0, 0, 1920, 1052};
// The status item's window, the launcher hanging under it, an upload card
// in the top-right corner.
const BottomLeftOriginRect kItem{1840, 1020, 36, 28};
const BottomLeftOriginRect kLauncher{1500, 470, 420, 540};
const BottomLeftOriginRect kCard{1548, 900, 360, 140};

TEST(FloatingPlacementTest, ASurfaceMovesClearOfEveryFrameItMeetsTheWaysItTries) {
  using W = ClearWay;
  struct Case {
    const char* what;
    BottomLeftOriginRect wanted;
    std::vector<BottomLeftOriginRect> occupied;
    std::vector<ClearWay> ways;
    std::optional<BottomLeftOriginRect> placed;
  };
  const Case cases[] = {
      {"nothing in the way", {1500, 700, 392, 200}, {kCard}, {W::left}, {{1500, 700, 392, 200}}},
      {"a toast beside a card",
       {1516, 800, 392, 200},
       {kCard},
       {W::left},
       {{1548 - 4 - 392, 800, 392, 200}}},
      {"beside the card, then beside the launcher it meets there",
       {1516, 800, 392, 200},
       {kCard, {1100, 700, 150, 300}},
       {W::left},
       {{1100 - 4 - 392, 800, 392, 200}}},
      {"a card under the launcher",
       {1548, 900, 360, 140},
       {kLauncher},
       {W::down},
       {{1548, 470 - 4 - 140, 360, 140}}},
      {"down the column past two frames",
       {1548, 900, 360, 140},
       {kCard, {1500, 600, 420, 250}},
       {W::down},
       {{1548, 600 - 4 - 140, 360, 140}}},
      {"no room on the left: to the right",
       {100, 800, 392, 200},
       {{50, 700, 300, 300}},
       {W::left, W::right},
       {{354, 800, 392, 200}}},
      {"no room beside: down",
       {1516, 800, 392, 200},
       {{0, 750, 1920, 100}},
       {W::left, W::right, W::down},
       {{1516, 750 - 4 - 200, 392, 200}}},
      {"no room below either: none",
       {1548, 900, 360, 140},
       {{1500, 0, 420, 1000}},
       {W::down},
       std::nullopt},
      {"touching edges do not meet",
       {1548, 760, 360, 140},
       {kCard},
       {W::down},
       {{1548, 760, 360, 140}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto placed = clearPlace(c.wanted, c.occupied, kVisible, c.ways, 4);
    EXPECT_EQ(placed, c.placed);
    if (!placed) continue;
    for (const auto& frame : c.occupied) EXPECT_FALSE(placed->intersection(frame).has_value());
  }
}

TEST(FloatingPlacementTest, SurfacesPlacedInRankNeverCoverOneAnother) {
  // The cards keep clear of the item and the launcher, the toasts of all of
  // them: whatever shows, no two overlap.
  std::vector<BottomLeftOriginRect> shown{kItem, kLauncher};
  BottomLeftOriginRect below{1548, 1020 - 12, 0, 0};
  for (int i = 0; i < 2; ++i) {
    const BottomLeftOriginRect wanted{1548, below.minY() - 8 - 120, 360, 120};
    const auto card = clearPlace(wanted, shown, kVisible, {ClearWay::down}, 8);
    ASSERT_TRUE(card.has_value());
    shown.push_back(*card);
    below = *card;
  }
  for (int i = 0; i < 3; ++i) {
    const auto toast =
        clearPlace({1484, 1016 - 110, 392, 110}, shown, kVisible, besideThenDown(false), 4);
    ASSERT_TRUE(toast.has_value());
    shown.push_back(*toast);
  }
  for (std::size_t a = 0; a < shown.size(); ++a)
    for (std::size_t b = a + 1; b < shown.size(); ++b)
      EXPECT_FALSE(shown[a].intersection(shown[b]).has_value()) << a << " and " << b;
  EXPECT_EQ(besideThenDown(true).front(), ClearWay::right) << "right to left: away from the left";
}

}  // namespace
}  // namespace quendix::design
