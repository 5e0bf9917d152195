// The segmentation: preparation, point, range and pause steps, intent
// windows, action-sequence pauses, and the time index.
#include <gtest/gtest.h>

#include <array>
#include <cctype>

#include "events/normalization/EventBuilders.h"
#include "events/normalization/SegmentRawEventsService.h"
#include "events/normalization/SliceByTimeRange.h"

namespace quendix {
namespace {

using namespace quendix::test;
using Service = SegmentRawEventsService;

// The segment's times in one line: type start-end [pre,post] and the pause
// start time when set.
std::string summary(const EventSegment& s) {
  std::string out = s.type + " " + std::to_string(s.startTime) + "-" + std::to_string(s.endTime) +
                    " [" + std::to_string(s.preIntentTime) + "," +
                    std::to_string(s.postIntentTime) + "]";
  if (s.pauseStartTime) out += " pause@" + std::to_string(*s.pauseStartTime);
  if (s.predictivePauseType) out += " " + *s.predictivePauseType;
  return out;
}

std::vector<std::string> segmentsOf(const Events& events, bool indexed) {
  const Events prepared = Service::prepareEventsForSegmentation(events).first;
  std::vector<std::string> out;
  for (const auto& s : Service::segment(prepared, [indexed] { return indexed; })) {
    out.push_back(summary(s));
  }
  return out;
}

TEST(PrepareEventsForSegmentation, IsolatesPausesWithNothingInside) {
  const Events in = {pauseStart(100, "action_sequence"), act("pause_end", 200),
                     pauseStart(300, "action_sequence"), sample(350), act("pause_end", 400)};
  auto [out, changed] = Service::prepareEventsForSegmentation(in);
  EXPECT_TRUE(changed);
  EXPECT_EQ(out[0].pauseType, "isolated");
  EXPECT_EQ(out[2].pauseType, "action_sequence");
  out[0].pauseType = "action_sequence";
  EXPECT_EQ(out, in) << "nothing else changes";

  EXPECT_FALSE(Service::prepareEventsForSegmentation({pauseStart(1, "action_sequence")}).second);
  EXPECT_FALSE(
      Service::prepareEventsForSegmentation({pauseStart(1, "isolated"), act("pause_end", 2)})
          .second);
}

struct SegmentationCase {
  const char* name;
  Events events;
  std::vector<std::string> segments;
};

void PrintTo(const SegmentationCase& c, std::ostream* out) {
  *out << c.name;
}

class Segmentation : public ::testing::TestWithParam<SegmentationCase> {};

// Both settings of the time index give the same segments for every list in
// time order.
TEST_P(Segmentation, MakesTheSegmentsWithOrWithoutTheTimeIndex) {
  const auto& c = GetParam();
  EXPECT_EQ(segmentsOf(c.events, true), c.segments) << "indexed";
  EXPECT_EQ(segmentsOf(c.events, false), c.segments) << "not indexed";
}

const SegmentationCase kSegmentationCases[] = {
    {"empty", {}, {}},
    {"only cursor samples", {sample(1), sample(2)}, {}},
    {"a click absorbs samples within 250 ms; the last action takes the tail",
     {act("left_click", 1000), sample(1100), sample(1200), sample(1300), act("right_click", 2000)},
     {"left_click 1000-1000 [1000,1200]", "right_click 2000-2000 [1300,2000]"}},
    {"a final click takes every sample after it",
     {act("left_click", 1000), sample(1100), sample(5000)},
     {"left_click 1000-1000 [1000,5000]"}},
    {"two clicks 50 ms apart: windows widened to 100 ms, overlapping",
     {act("left_click", 1000), act("left_click", 1050)},
     {"left_click 1000-1000 [900,1000]", "left_click 1050-1050 [950,1050]"}},
    {"the widened window stops at 0", {act("left_click", 30)}, {"left_click 30-30 [0,30]"}},
    {"an action-sequence pause with nothing inside becomes a pause segment",
     {act("left_click", 0), pauseStart(100, "action_sequence"), act("pause_end", 400),
      act("left_click", 600)},
     {"left_click 0-0 [0,0]", "pause 100-400 [100,400] pause_idle",
      "left_click 600-600 [500,600]"}},
    {"the widened window does not reach back past a pause that ends right before",
     {act("left_click", 0), pauseStart(550, "isolated"), act("pause_end", 560),
      act("left_click", 600)},
     {"left_click 0-0 [0,0]", "pause 550-560 [550,560] pause_idle",
      "left_click 600-600 [550,600]"}},
    {"an action-sequence pause with a sample inside is attached to the next segment",
     {act("left_click", 0), pauseStart(300, "action_sequence"), sample(350), act("pause_end", 600),
      act("left_click", 800)},
     {"left_click 0-0 [0,0]", "left_click 800-800 [300,800] pause@300"}},
    {"an isolated pause of no length gives no segment",
     {act("left_click", 0), pauseStart(300, "isolated"), act("pause_end", 300),
      act("left_click", 800)},
     {"left_click 0-0 [0,0]", "left_click 800-800 [300,800]"}},
    {"a pause with a sample inside gives no segment, isolated or not",
     {act("left_click", 0), pauseStart(300, "isolated"), sample(350), act("pause_end", 600),
      act("left_click", 800)},
     {"left_click 0-0 [0,0]", "left_click 800-800 [300,800]"}},
    {"a final isolated pause takes the tail",
     {act("left_click", 0), sample(500), pauseStart(600, "isolated"), act("pause_end", 900),
      sample(1500)},
     {"left_click 0-0 [0,0]", "pause 600-900 [500,1500] pause_idle"}},
    {"a changed user interface at the pause's end",
     {pauseStart(100, "isolated"), TrackedEventData{.t = 400, .e = "pause_end", .u = 1},
      act("left_click", 900)},
     {"pause 100-400 [100,400] ui_change", "left_click 900-900 [800,900]"}},
    {"a scroll start without an end is a point",
     {act("scroll_start", 100), sample(200)},
     {"scroll 100-100 [100,200]"}},
    {"a run closed by the last action keeps only its 250 ms",
     {act("text_input_start", 100), act("text_input_end", 200), sample(300), sample(500)},
     {"text_input 100-200 [100,300]"}},
    {"ranges of every kind; each window begins where the scan went on",
     {act("multiple_click_start", 0), act("left_click", 0), act("left_click", 100),
      act("multiple_click_end", 110), sample(200), sample(900), act("drag_start", 1000),
      sample(1050), act("drag_end", 1100), act("key_command_start", 2000),
      act("key_command_end", 2100), act("scroll_start", 3000), act("scroll_end", 3600)},
     {"multiple_click 0-110 [0,200]", "drag_drop 1000-1100 [900,1100]",
      "key_command 2000-2100 [2000,2100]", "scroll 3000-3600 [3000,3600]"}},
    {"an end without its start and a raw scroll step are unknown",
     {act("drag_end", 100), act("scroll", 1000)},
     {"unknown_event 100-100 [0,100]", "unknown_event 1000-1000 [900,1000]"}},
    {"a pause play shapes its neighbours but is left out",
     {act("left_click", 0), sample(100), act("pause_play", 500), sample(600), sample(900)},
     {"left_click 0-0 [0,100]"}},
    {"a pause starting at 0 is never attached to the first segment",
     {pauseStart(0, "action_sequence"), sample(50), act("pause_end", 100), act("left_click", 300)},
     {"left_click 300-300 [0,300]"}},
    {"a pause starting at 1 is",
     {pauseStart(1, "action_sequence"), sample(50), act("pause_end", 100), act("left_click", 300)},
     {"left_click 300-300 [1,300] pause@1"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Segmentation, ::testing::ValuesIn(kSegmentationCases),
                         [](const ::testing::TestParamInfo<SegmentationCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(Segment, TheSegmentsContextIsItsEventsOrItsClosingEvents) {
  TrackedEventData click = act("left_click", 100);
  click.c = EventContext{.appName = "Finder"};
  TrackedEventData start = act("text_input_start", 1000);
  start.c = EventContext{.appName = "Notes"};
  TrackedEventData end = act("text_input_end", 1200);
  end.c = EventContext{.appName = "Notes", .typedText = "hi"};
  const auto segments = Service::segment({click, start, end, sample(1300)}, [] { return true; });
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].context, click.c);
  EXPECT_EQ(segments[1].context, end.c);
  EXPECT_FALSE(segments[1].predictivePauseType);
  EXPECT_FALSE(segments[1].durationMs);
}

TEST(Segment, ReadsTheIndexingSettingOnlyWhenThereAreSegments) {
  int reads = 0;
  const auto flag = [&] {
    ++reads;
    return true;
  };
  Service::segment({sample(1)}, flag);
  EXPECT_EQ(reads, 0);
  Service::segment({act("left_click", 1), act("left_click", 2)}, flag);
  EXPECT_EQ(reads, 1);
}

TEST(AttachActionSequencePauses, OutOfTimeOrderTheIndexPicksTheEarliestPause) {
  // The only case where the two ways differ: a list not in time order.
  const Events events = {pauseStart(300, "action_sequence"), pauseStart(200, "action_sequence")};
  const std::vector<EventSegment> segments = {
      EventSegment{.type = "left_click", .startTime = 500, .endTime = 500}};
  EXPECT_EQ(Service::attachActionSequencePauses(segments, events, true)[0].pauseStartTime, 200);
  EXPECT_EQ(Service::attachActionSequencePauses(segments, events, false)[0].pauseStartTime, 300);
  EXPECT_TRUE(Service::attachActionSequencePauses({}, events, true).empty());
}

TEST(SliceByTimeRange, TakesTheItemsWithinBothBounds) {
  const std::array<int, 5> items = {0, 1, 2, 3, 4};
  const std::array<std::int64_t, 5> times = {10, 20, 20, 30, 40};
  struct Case {
    std::int64_t from, to;
    std::vector<int> out;
  } cases[] = {
      {20, 20, {1, 2}}, {15, 35, {1, 2, 3}}, {0, 100, {0, 1, 2, 3, 4}}, {10, 10, {0}}, {41, 50, {}},
      {21, 29, {}},     {30, 10, {}},
  };
  for (const auto& c : cases) {
    const auto slice = sliceByTimeRange<int>(std::span(items), std::span(times), c.from, c.to);
    EXPECT_EQ(std::vector<int>(slice.begin(), slice.end()), c.out) << c.from << ".." << c.to;
  }
  EXPECT_TRUE(sliceByTimeRange<int>({}, {}, 0, 100).empty());
}

}  // namespace
}  // namespace quendix
