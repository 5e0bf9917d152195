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
    std::optional<double> duration = std::nullopt;
    double expectedTotal;
  };
  const Case cases[] = {
      {.name = "1.01 s of pause counts as 61 frames",
       .before = timeline(0.0, 0, 10.0),
       .now = 11.01,
       .expectedTotal = 61.0 / 60.0},
      {.name = "half a frame rounds away from zero",
       .before = timeline(0.0, 1.0, 10.0),
       .now = 10.0 + 1.5 / 60.0,
       .expectedTotal = 1.0 + 2.0 / 60.0},
      {.name = "no open pause, no duration: nothing",
       .before = timeline(0.0, 2.0, std::nullopt),
       .now = 50.0,
       .expectedTotal = 2.0},
      {.name = "a clock running backwards adds nothing",
       .before = timeline(0.0, 0, 10.0),
       .now = 9.0,
       .expectedTotal = 0.0},
      {.name = "given duration wins over the open pause",
       .before = timeline(0.0, 0.5, 10.0),
       .now = 20.0,
       .duration = 1.25,
       .expectedTotal = 1.75},
      {.name = "negative duration adds nothing",
       .before = timeline(0.0, 0.5, 10.0),
       .now = 20.0,
       .duration = -0.5,
       .expectedTotal = 0.5},
      {.name = "duration without an open pause still counts",
       .before = timeline(0.0, 0, std::nullopt),
       .now = 20.0,
       .duration = 1.0,
       .expectedTotal = 1.0},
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
