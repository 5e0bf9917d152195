#include <gtest/gtest.h>

#include <cstdint>

#include "platform/input/linux/XServerClock.h"

namespace quendix::x11input {
namespace {

TEST(XServerClockTest, MapsServerStampsThroughTheTightestRoundTrip) {
  XServerClock clock;
  EXPECT_FALSE(clock.toHost(5000)) << "nothing to map with yet";
  EXPECT_TRUE(clock.wantsRoundTrip(100));
  clock.addRoundTrip(5000, 100.000, 100.020);  // a slow one
  clock.addRoundTrip(6000, 101.000, 101.002);  // a quick one: stamp 6000 ~ host 101.0005
  clock.addRoundTrip(7000, 102.000, 102.050);  // slower again: kept out
  EXPECT_NEAR(*clock.toHost(6000), 101.0005, 1e-9);
  EXPECT_NEAR(*clock.toHost(6250), 101.2505, 1e-9);
  EXPECT_NEAR(*clock.toHost(5750), 100.7505, 1e-9) << "stamps before the reference";
  EXPECT_FALSE(clock.wantsRoundTrip(110));
  EXPECT_TRUE(clock.wantsRoundTrip(101.002 + XServerClock::kRefreshSeconds));
}

TEST(XServerClockTest, TheWrapOfTheMillisecondCounterChangesNothing) {
  XServerClock clock;
  const std::uint32_t nearWrap = 0xFFFFFF00u;
  clock.addRoundTrip(nearWrap, 50.000, 50.001);
  const double atStamp = *clock.toHost(nearWrap);
  EXPECT_NEAR(*clock.toHost(nearWrap + 1000u), atStamp + 1.0, 1e-9) << "past the wrap";
  EXPECT_NEAR(*clock.toHost(nearWrap - 1000u), atStamp - 1.0, 1e-9);
  EXPECT_NEAR(*clock.toHost(0x10u), atStamp + (0x100 + 0x10) / 1000.0, 1e-9);
}

TEST(XServerClockTest, AnEventNeverMapsToAfterItArrived) {
  XServerClock clock;
  clock.addEvent(9000, 200.300);  // no round trip yet: the event bounds it
  EXPECT_DOUBLE_EQ(*clock.toHost(9000), 200.300);
  clock.addRoundTrip(9500, 200.500, 200.600);  // wide, but a bracket beats a bound
  EXPECT_NEAR(*clock.toHost(9500), 200.5495, 1e-9);
  clock.addEvent(9600, 200.610);  // would map to 200.6495: the mapping was late
  EXPECT_NEAR(*clock.toHost(9600), 200.610, 1e-9);
  clock.addEvent(9700, 200.900);  // a late arrival moves nothing
  EXPECT_NEAR(*clock.toHost(9700), 200.710, 1e-9);
}

TEST(XServerClockTest, AnOldMappingGivesWayToANewRoundTripHoweverWide) {
  XServerClock clock;
  clock.addRoundTrip(1000, 10.000, 10.001);
  clock.addRoundTrip(1000 + 40'000, 50.000, 50.100);  // 40 s later the server's clock drifted
  EXPECT_NEAR(*clock.toHost(41'000), 50.0495, 1e-9);
}

}  // namespace
}  // namespace quendix::x11input
