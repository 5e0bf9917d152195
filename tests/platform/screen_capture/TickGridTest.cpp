#include <gtest/gtest.h>

#include "platform/screen_capture/TickGrid.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

const Clock::TimePoint kStart = Clock::TimePoint{} + 12345678901ns;

// Frame times on the track: host times less the first, at 1/60000 s.
std::int64_t onTrack(const TickGrid& grid, std::int64_t tick) {
  return (MediaTime::fromHostTime(grid.time(tick)) - MediaTime::fromHostTime(grid.time(0)))
      .convertScale(60000)
      .value();
}

TEST(TickGridTest, EveryTickLandsOnAWholeFrameTimeOfTheTrackEvenHoursIn) {
  const TickGrid grid(kStart, MediaTime::make(1, 60));
  for (std::int64_t tick : {1LL, 2LL, 3LL, 59LL, 60LL, 61LL, 12'345LL, 216'000LL, 5'000'003LL}) {
    EXPECT_EQ(onTrack(grid, tick), tick * 1000) << tick;
  }
}

TEST(TickGridTest, ALateWakeUpTakesTheLatestPassedTickAndNeverGoesBack) {
  const TickGrid grid(kStart, MediaTime::make(1, 60));
  struct Row {
    const char* name;
    std::int64_t scheduled;
    Clock::Duration wokeAfterStart;
    std::int64_t expected;
  };
  const Row rows[] = {
      {.name = "on time", .scheduled = 3, .wokeAfterStart = 50'000'001ns, .expected = 3},
      {.name = "a little late", .scheduled = 3, .wokeAfterStart = 60ms, .expected = 3},
      {.name = "two ticks late", .scheduled = 3, .wokeAfterStart = 84ms, .expected = 5},
      {.name = "exactly on a later tick", .scheduled = 3, .wokeAfterStart = 100ms, .expected = 6},
      {.name = "early wake-up keeps the schedule",
       .scheduled = 3,
       .wokeAfterStart = 40ms,
       .expected = 3},
      {.name = "before the start", .scheduled = 0, .wokeAfterStart = -5ms, .expected = 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::int64_t tick = grid.tickFor(r.scheduled, kStart + r.wokeAfterStart);
    EXPECT_EQ(tick, r.expected);
    if (r.wokeAfterStart >= Clock::Duration::zero() && tick > r.scheduled) {
      EXPECT_LE(grid.time(tick), kStart + r.wokeAfterStart) << "never a tick still to come";
    }
  }
}

TEST(TickGridTest, OtherRatesKeepTheirOwnExactInterval) {
  const TickGrid thirty(kStart, MediaTime::make(1, 30));
  EXPECT_EQ(onTrack(thirty, 90'001), 90'001 * 2000);
  const TickGrid ntsc(kStart, MediaTime::make(1001, 30000));
  EXPECT_EQ((ntsc.time(30000) - kStart).count(), 1001LL * 1'000'000'000);
}

}  // namespace
}  // namespace quendix
