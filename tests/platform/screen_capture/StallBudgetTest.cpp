#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/screen_capture/StallBudget.h"

namespace quendix {
namespace {

// A consumer that holds every picture from slot 0 on, the screen changing
// at every slot, one picture held already (the one the next grab starts
// from): the slots at which the capture still makes a picture.
std::vector<std::int64_t> picturesThroughAStall(const StallBudget& budget, std::int64_t slots) {
  std::vector<std::int64_t> at;
  std::size_t inFlight = 1;
  std::int64_t last = -1;
  for (std::int64_t slot = 0; slot < slots; ++slot) {
    if (!budget.admits(inFlight, slot - last)) continue;
    at.push_back(slot);
    last = slot;
    ++inFlight;
  }
  return at;
}

TEST(StallBudgetTest, AStallOfHalfASecondEndsWithAPictureWithinTheBoundInBytes) {
  struct Row {
    const char* name;
    int depth;
    double interval;
    int width, height;
    std::size_t stallPictures;
  };
  const Row rows[] = {
      {"1080p at 60 per second", 4, 1.0 / 60, 1920, 1080, 4},
      {"1440p at 60 per second", 4, 1.0 / 60, 2560, 1440, 2},
      {"4K: one picture larger than the bound still gets one", 4, 1.0 / 60, 3840, 2160, 1},
      {"a small area keeps every slot's picture", 4, 1.0 / 60, 640, 360, 30},
      {"the companion at four per second", 2, 0.25, 1920, 1080, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::size_t bytes =
        StallBudget::pictureBytes(PixelFormat::nv12VideoRange, r.width, r.height);
    const StallBudget budget(r.depth, r.interval, bytes);
    EXPECT_EQ(budget.stallPictures(), r.stallPictures);
    EXPECT_EQ(budget.capacity(), static_cast<std::size_t>(r.depth) + r.stallPictures);
    if (r.stallPictures > 1) {
      EXPECT_LE(r.stallPictures * bytes, StallBudget::kStallBytes);
    }

    const auto halfSecond = static_cast<std::int64_t>(0.5 / r.interval + 0.5);
    EXPECT_GE(budget.stallSlots(), halfSecond);
    const auto pictures = picturesThroughAStall(budget, 10 * halfSecond);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.size() + 1, budget.capacity()) << "every picture the pool holds is used";
    EXPECT_GE(pictures.back(), halfSecond) << "the picture at the stall's end is held";
    // While the consumer keeps up to its depth, every slot gets a picture.
    for (int i = 0; i + 1 < r.depth; ++i) EXPECT_EQ(pictures[static_cast<std::size_t>(i)], i);
  }
}

TEST(StallBudgetTest, TheWaitsBetweenTheStallsPicturesGrow) {
  const StallBudget budget(4, 1.0 / 60,
                           StallBudget::pictureBytes(PixelFormat::nv12VideoRange, 1920, 1080));
  EXPECT_EQ(picturesThroughAStall(budget, 60), (std::vector<std::int64_t>{0, 1, 2, 4, 8, 16, 32}));
  // The consumer catching up gives back the full rate at once.
  EXPECT_TRUE(budget.admits(3, 1));
  EXPECT_FALSE(budget.admits(5, 3));
  EXPECT_TRUE(budget.admits(5, 4));
  EXPECT_FALSE(budget.admits(budget.capacity(), 1000)) << "a full pool makes none";
}

}  // namespace
}  // namespace quendix
