#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/MediaTime.h"

namespace quendix {
namespace {

TEST(MediaTimeTest, ArithmeticAcrossTimescalesIsExactOrRoundedToTheNearestTick) {
  struct Case {
    const char* name;
    MediaTime result;
    MediaTime expected;
  };
  const MediaTime tick = MediaTime::make(1, 60000);
  const MediaTime host = MediaTime::make(2'000'000'000, MediaTime::kHostTimescale);
  const Case cases[] = {
      {"same timescale", MediaTime::make(3, 600) + MediaTime::make(2, 600),
       MediaTime::make(5, 600)},
      {"lcm fits", MediaTime::make(1, 2) + MediaTime::make(1, 3), MediaTime::make(5, 6)},
      // 1/60000 s is 16,666.67 ns: the lcm does not fit in 32 bits, so the
      // result is in the finer scale, rounded.
      {"host plus tick", host + tick, MediaTime::make(2'000'016'667, MediaTime::kHostTimescale)},
      {"host minus tick", host - tick, MediaTime::make(1'999'983'333, MediaTime::kHostTimescale)},
      {"negative result", MediaTime::make(-1, 60000) - tick, MediaTime::make(-2, 60000)},
      {"seconds rounding", MediaTime::makeWithSeconds(0.0000249, 60000), MediaTime::make(1, 60000)},
      {"seconds exact", MediaTime::makeWithSeconds(2.5, 60000), MediaTime::make(150000, 60000)},
      {"convert down",
       MediaTime::make(1'500'008'334, MediaTime::kHostTimescale).convertScale(60000),
       MediaTime::make(90001, 60000)},
      {"invalid operand", MediaTime::invalid() + tick, MediaTime::invalid()},
      {"nan seconds", MediaTime::makeWithSeconds(std::nan(""), 60000), MediaTime::invalid()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, c.expected) << c.name << ": " << c.result.description();
  }
}

TEST(MediaTimeTest, ComparisonIsExactAcrossTimescalesAndInvalidOrdersFirst) {
  EXPECT_EQ(MediaTime::make(1, 2), MediaTime::make(30000, 60000));
  EXPECT_LT(MediaTime::make(16666, 1'000'000'000), MediaTime::make(1, 60000));
  EXPECT_GT(MediaTime::make(16667, 1'000'000'000), MediaTime::make(1, 60000));
  EXPECT_LT(MediaTime::make(-1, 60000), MediaTime::zero());
  EXPECT_LT(MediaTime::invalid(), MediaTime::make(-1'000'000, 1));
  EXPECT_EQ(MediaTime::invalid(), MediaTime::invalid());
  EXPECT_FALSE(MediaTime::make(5, 0).isValid());
}

}  // namespace
}  // namespace quendix
