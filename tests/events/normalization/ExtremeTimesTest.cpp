// Times read back from a kept raw-events file are not ours: they may lie at
// either end of the 64-bit range, and every span between them must still be
// measured as the long span it is.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "events/normalization/EventBuilders.h"
#include "events/normalization/EventNormalizationService.h"
#include "events/normalization/EventWords.h"
#include "events/normalization/SegmentRawEventsService.h"

namespace quendix {
namespace {

using namespace quendix::test;
using Words = std::vector<std::string>;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(SubtractSaturating, StopsAtTheEndsOfTheRange) {
  struct Case {
    std::int64_t a, b, difference;
  } cases[] = {
      {5, 3, 2},       {3, 5, -2},           {kMax, kMin, kMax}, {kMin, kMax, kMin},
      {0, kMin, kMax}, {-1, kMin, kMax},     {kMin, 1, kMin},    {kMax, -1, kMax},
      {kMin, kMin, 0}, {-2, kMin, kMax - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(event_words::subtractSaturating(c.a, c.b), c.difference) << c.a << " - " << c.b;
  }
}

std::string word(std::int64_t t) {
  return t == kMin ? "min" : t == kMax ? "max" : std::to_string(t);
}

Words described(const Events& events) {
  Words out;
  for (const auto& r : events) out.push_back((r.e ? *r.e : std::string(".")) + "@" + word(r.t));
  return out;
}

TEST(ExtremeTimes, SpansFromTheSmallestToTheLargestTimeAreLong) {
  struct Case {
    const char* name;
    std::function<Events(Events)> pass;
    Events in;
    Words out;
  };
  const Case cases[] = {
      {"a drag across the whole range stays a drag",
       EventNormalizationService::collapseShortDrags,
       {act("drag_start", kMin), act("drag_end", kMax)},
       {"drag_start@min", "drag_end@max"}},
      {"clicks at both ends are no click run",
       EventNormalizationService::groupMultipleClicks,
       {act("left_click", kMin), act("left_click", kMax)},
       {"left_click@min", "left_click@max"}},
      {"a scroll run across the whole range is kept",
       EventNormalizationService::mergeScrolls,
       {step("down", 10, kMin), step("down", 10, kMax)},
       {"scroll_start@min", "scroll_end@max"}},
  };
  for (const auto& c : cases) EXPECT_EQ(described(c.pass(c.in)), c.out) << c.name;
}

TEST(ExtremeTimes, AnIsolatedPauseAcrossTheWholeRangeIsASegment) {
  const Events events = {pauseStart(kMin, "isolated"), act("pause_end", kMax)};
  const auto segments = SegmentRawEventsService::segment(events, [] { return true; });
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].type, "pause");
  EXPECT_EQ(segments[0].startTime, kMin);
  EXPECT_EQ(segments[0].endTime, kMax);
}

}  // namespace
}  // namespace quendix
