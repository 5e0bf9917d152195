#include <gtest/gtest.h>

#include <optional>

#include "events/EventTimeline.h"

namespace quendix {
namespace {

EventTimeline timeline(std::optional<double> videoStart, double pausedTotal,
                       std::optional<double> pausedSince) {
  EventTimeline t;
  t.videoStart = videoStart;
  t.pausedTotal = pausedTotal;
  t.pausedSince = pausedSince;
  return t;
}

TEST(EventTimelineTest, TurnsUptimeIntoMillisecondsOnTheVideoTimeLine) {
  struct Case {
    const char* name;
    EventTimeline timeline;
    double now;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"no video start: always 0", timeline(std::nullopt, 0, std::nullopt), 5000.0, 0},
      {"before the video start: 0", timeline(100.0, 0, std::nullopt), 99.0, 0},
      {"at the video start: 0", timeline(100.0, 0, std::nullopt), 100.0, 0},
      {"whole milliseconds, rounded down", timeline(100.0, 0, std::nullopt), 101.2509, 1250},
      // 1.52 s is not exact in binary; it must still read 1520, not 1519.
      {"decimal spans keep their millisecond", timeline(3600.0, 0, std::nullopt), 3601.52, 1520},
      {"closed pauses are cut out", timeline(100.0, 2.5, std::nullopt), 110.0, 7500},
      {"open pause: the clock stands at its start", timeline(100.0, 0, 103.0), 200.0, 3000},
      {"open pause after closed ones", timeline(100.0, 1.0, 103.0), 200.0, 2000},
      {"an open pause's start in the future does not move now", timeline(100.0, 0, 300.0), 101.0,
       1000},
      {"pauses longer than the recording: 0", timeline(100.0, 50.0, std::nullopt), 110.0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.timeline.timestampMs(c.now), c.expected) << c.name;
  }
}

TEST(EventTimelineTest, ResumeAddsThePauseInSixtiethsOrTheGivenDuration) {
  struct Case {
    const char* name;
    EventTimeline before;
    double now;
    std::optional<double> duration;
    double expectedTotal;
  };
  const Case cases[] = {
      {"1.01 s of pause counts as 61 frames", timeline(0.0, 0, 10.0), 11.01, std::nullopt,
       61.0 / 60.0},
      {"half a frame rounds away from zero", timeline(0.0, 1.0, 10.0), 10.0 + 1.5 / 60.0,
       std::nullopt, 1.0 + 2.0 / 60.0},
      {"no open pause, no duration: nothing", timeline(0.0, 2.0, std::nullopt), 50.0, std::nullopt,
       2.0},
      {"a clock running backwards adds nothing", timeline(0.0, 0, 10.0), 9.0, std::nullopt, 0.0},
      {"given duration wins over the open pause", timeline(0.0, 0.5, 10.0), 20.0, 1.25, 1.75},
      {"negative duration adds nothing", timeline(0.0, 0.5, 10.0), 20.0, -0.5, 0.5},
      {"duration without an open pause still counts", timeline(0.0, 0, std::nullopt), 20.0, 1.0,
       1.0},
  };
  for (const auto& c : cases) {
    EventTimeline t = c.before;
    t.resume(c.now, c.duration);
    EXPECT_DOUBLE_EQ(t.pausedTotal, c.expectedTotal) << c.name;
    EXPECT_FALSE(t.pausedSince) << c.name;
    EXPECT_EQ(t.videoStart, c.before.videoStart) << c.name;
  }
}

}  // namespace
}  // namespace quendix
