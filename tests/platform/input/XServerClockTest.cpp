#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/input/linux/XServerClock.h"

namespace quendix::x11input {
namespace {

TEST(XServerClockTest, EventsAreStampedWhenTheyHappenedInOrderAndNeverLaterThanHandled) {
  enum class Kind { event, roundTrip, poll };
  struct Step {
    Kind kind;
    std::uint32_t serverMs;  // none for a poll
    double handled;          // host seconds
    double expected;         // host seconds; none for a round trip
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  using enum Kind;
  const Case cases[] = {
      {"an event handled late keeps the time it happened",
       {{event, 1000, 10.000, 10.000}, {event, 1500, 11.200, 10.500}}},
      {"a round trip's answer maps the first events, even late ones",
       {{roundTrip, 1000, 10.000, 0}, {event, 1300, 12.000, 10.300}}},
      {"an event handled sooner after it happened tightens the mapping",
       {{event, 1000, 10.050, 10.050},
        {event, 1100, 10.101, 10.101},
        {event, 1200, 10.700, 10.201}}},
      {"an event that would map after its handling lowers the mapping",
       {{event, 1000, 10.000, 10.000},
        {event, 2000, 10.900, 10.900},
        {event, 2100, 11.500, 11.000}}},
      {"a stamp is never before an earlier one",
       {{event, 1000, 10.000, 10.000},
        {poll, 0, 10.300, 10.300},
        {event, 1100, 10.310, 10.300},
        {event, 1400, 10.450, 10.400},
        {event, 1390, 10.460, 10.400}}},
      {"the wrap of the millisecond counter changes nothing",
       {{event, 0xFFFFFF00u, 50.000, 50.000},
        {event, 0x100u, 50.600, 50.512},
        {event, 0x300u, 51.100, 51.024}}},
      {"a server clock running slow is followed",
       {{event, 1000, 10.000, 10.000},
        {event, 100'990, 110.000, 110.000},
        {event, 101'490, 111.000, 110.500}}},
      {"a long-late event moves the mapping by the drift allowance only",
       {{event, 1000, 10.000, 10.000}, {event, 11'000, 30.000, 20.000 + 20 * 500e-6}}},
  };
  // The server counts whole milliseconds; between events the mapping may
  // also rise by the drift allowance, well under one of them here.
  constexpr double kTolerance = 0.001;
  for (const auto& c : cases) {
    XServerClock clock;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      switch (s.kind) {
        case roundTrip:
          clock.observe(s.serverMs, s.handled);
          break;
        case event:
          EXPECT_NEAR(clock.stamp(s.serverMs, s.handled), s.expected, kTolerance)
              << c.name << ", step " << i;
          break;
        case poll:
          EXPECT_NEAR(clock.stampNow(s.handled), s.expected, kTolerance)
              << c.name << ", step " << i;
          break;
      }
    }
  }
}

}  // namespace
}  // namespace quendix::x11input
