// Passes 1 to 4 of the normalisation: the cut at the video's end, sorting,
// short drags, click runs and scroll runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "events/normalization/EventBuilders.h"
#include "events/normalization/EventNormalizationService.h"

namespace quendix {
namespace {

using namespace quendix::test;
using Service = EventNormalizationService;
using Words = std::vector<std::string>;

TEST(DropTrailingEvents, CutsAHundredMillisecondsBeforeTheVideosEnd) {
  struct Case {
    std::int64_t durationMs;
    std::vector<std::int64_t> in;
    std::vector<std::int64_t> kept;
  } cases[] = {
      {10'000, {-5, 0, 9'899, 9'900, 9'901, 12'000}, {-5, 0, 9'899}},
      {50, {-1, 0, 10}, {-1}},  // cut-off below 0 is 0: only negative times stay
      {100, {-1, 0}, {-1}},
      {101, {0, 1}, {0}},
      {10'000, {9'950, 100}, {100}},  // not sorted: each record judged on its own
  };
  for (const auto& c : cases) {
    Events in;
    for (auto t : c.in) in.push_back(sample(t));
    EXPECT_EQ(times(Service::dropTrailingEvents(in, c.durationMs)), c.kept) << c.durationMs;
  }
}

TEST(SortByTime, IsStableAndCanPutOneWordLastAtEqualTime) {
  const Events in = {act("a", 5), act("multiple_click_end", 5), act("b", 5),
                     act("c", 3), act("multiple_click_end", 3), act("d", 3)};
  Events plain = in;
  Service::sortByTime(plain);
  EXPECT_EQ(describe(plain),
            (Words{"c@3", "multiple_click_end@3", "d@3", "a@5", "multiple_click_end@5", "b@5"}));
  Events wordLast = in;
  Service::sortByTime(wordLast, "multiple_click_end");
  EXPECT_EQ(describe(wordLast),
            (Words{"c@3", "d@3", "multiple_click_end@3", "a@5", "b@5", "multiple_click_end@5"}));
}

TEST(CollapseShortDrags, TurnsShortSmallDragsIntoClicks) {
  struct Case {
    const char* name;
    Events in;
    Words out;
  };
  const Case cases[] = {
      {"150 ms, 14.1 units: a click at the press",
       {act("drag_start", 1000, 100, 100), sample(1100), act("drag_end", 1150, 110, 110)},
       {"left_click@1000", "~@1100"}},
      {"201 ms is a drag",
       {act("drag_start", 1000, 100, 100), act("drag_end", 1201, 110, 110)},
       {"drag_start@1000", "drag_end@1201"}},
      {"21.2 units is a drag",
       {act("drag_start", 1000, 100, 100), act("drag_end", 1150, 115, 115)},
       {"drag_start@1000", "drag_end@1150"}},
      {"exactly 200 ms and 20 units is a click",
       {act("drag_start", 1000, 100, 100), act("drag_end", 1200, 112, 116)},
       {"left_click@1000"}},
      {"a start without an end stays",
       {act("drag_start", 1000), sample(1100)},
       {"drag_start@1000", "~@1100"}},
      {"other words between do not stop the search for the end",
       {act("drag_start", 1000), act("right_click", 1050), act("drag_end", 1100)},
       {"left_click@1000", "right_click@1050"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(Service::collapseShortDrags(c.in)), c.out) << c.name;
  }
}

TEST(CollapseShortDrags, TheClickIsTheDragStartWithANewWord) {
  TrackedEventData start = act("drag_start", 1000, 100, 100);
  start.c = EventContext{.appName = "Finder"};
  start.l = 9;
  TrackedEventData end = act("drag_end", 1150, 110, 110);
  end.c = EventContext{.appName = "Other"};
  const Events out = Service::collapseShortDrags({start, end});
  ASSERT_EQ(out.size(), 1u);
  TrackedEventData expected = start;
  expected.e = "left_click";
  EXPECT_EQ(out[0], expected);
}

TEST(GroupMultipleClicks, BracketsRunsOfNearClicks) {
  struct Case {
    const char* name;
    Events in;
    Words out;
  };
  const Case cases[] = {
      {"double click with a sample between",
       {act("left_click", 0, 50, 50), sample(100), act("left_click", 300, 55, 55)},
       {"multiple_click_start@0", "left_click@0", "~@100", "left_click@300",
        "multiple_click_end@310"}},
      {"the window counts from the first click: 3000 is in",
       {act("left_click", 0), act("left_click", 1500), act("left_click", 3000)},
       {"multiple_click_start@0", "left_click@0", "left_click@1500", "left_click@3000",
        "multiple_click_end@3010"}},
      {"3001 is out and stays a plain click after the run",
       {act("left_click", 0), act("left_click", 1500), act("left_click", 3001)},
       {"multiple_click_start@0", "left_click@0", "left_click@1500", "multiple_click_end@1510",
        "left_click@3001"}},
      {"distance is measured step by step",
       {act("left_click", 0, 0, 0), act("left_click", 100, 8, 0), act("left_click", 200, 16, 0)},
       {"multiple_click_start@0", "left_click@0", "left_click@100", "left_click@200",
        "multiple_click_end@210"}},
      {"a key press within the window leaves the clicks plain",
       {act("left_click", 0), act("left_click", 300), key("a", 500)},
       {"left_click@0", "left_click@300", "text_input@500"}},
      {"a far click abandons the run; the later clicks may still form one",
       {act("left_click", 0, 0, 0), act("left_click", 100, 50, 0), act("left_click", 200, 52, 0)},
       {"left_click@0", "multiple_click_start@100", "left_click@100", "left_click@200",
        "multiple_click_end@210"}},
      {"pause markers stay between the clicks",
       {act("left_click", 0), pauseStart(100), act("pause_end", 150), act("left_click", 300)},
       {"multiple_click_start@0", "left_click@0", "pause_start@100", "pause_end@150",
        "left_click@300", "multiple_click_end@310"}},
      {"a record at the end's time written after it is sorted before it",
       {act("left_click", 0), act("left_click", 300), sample(310)},
       {"multiple_click_start@0", "left_click@0", "left_click@300", "~@310",
        "multiple_click_end@310"}},
      {"a single click stays", {act("left_click", 0), sample(10)}, {"left_click@0", "~@10"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(Service::groupMultipleClicks(c.in)), c.out) << c.name;
  }
}

TEST(GroupMultipleClicks, StartAndEndCarryTheClickCountAndTheirClicksFields) {
  TrackedEventData first = act("left_click", 0, 50, 50);
  first.c = EventContext{.appName = "Editor"};
  TrackedEventData second = act("left_click", 300, 55, 55);  // no context
  second.u = 4;
  const Events out = Service::groupMultipleClicks({first, second});
  ASSERT_EQ(out.size(), 4u);

  TrackedEventData start = first;
  start.e = "multiple_click_start";
  start.c->numberOfClicks = 2;
  EXPECT_EQ(out[0], start);

  TrackedEventData end = second;
  end.e = "multiple_click_end";
  end.t = 310;
  end.c = EventContext{.numberOfClicks = 2};
  EXPECT_EQ(out[3], end);
  EXPECT_EQ(out[3].x, 55);
}

// The rule read plainly, run from every click: the clicks that follow, each
// near the one before, with only word-less records and pause markers
// between, until a record past 3 s from the first (a run when two clicks
// are in) or any other action (no run).
Words groupedByDefinition(Events events) {
  Words out;
  std::size_t j = 0;
  while (j < events.size()) {
    const TrackedEventData& first = events[j];
    std::vector<std::size_t> clicks{j};
    bool abandoned = false;
    if (first.e == "left_click") {
      for (std::size_t r = j + 1; r < events.size(); ++r) {
        const TrackedEventData& record = events[r];
        if (record.t - first.t > 3000) break;
        if (!record.e || record.e == "pause_start" || record.e == "pause_end") continue;
        const TrackedEventData& previous = events[clicks.back()];
        const double dx = static_cast<double>(record.x - previous.x);
        const double dy = static_cast<double>(record.y - previous.y);
        if (record.e == "left_click" && dx * dx + dy * dy <= 100.0) {
          clicks.push_back(r);
          continue;
        }
        abandoned = true;
        break;
      }
    }
    if (first.e != "left_click" || abandoned || clicks.size() < 2) {
      out.push_back(describe(first));
      ++j;
      continue;
    }
    out.push_back("multiple_click_start@" + std::to_string(first.t));
    for (std::size_t r = j; r <= clicks.back(); ++r) out.push_back(describe(events[r]));
    out.push_back("multiple_click_end@" + std::to_string(events[clicks.back()].t + 10) + "/" +
                  std::to_string(clicks.size()));
    j = clicks.back() + 1;
  }
  return out;
}

TEST(GroupMultipleClicks, AgreesWithTheRuleOnMixedListsInAndOutOfTimeOrder) {
  std::mt19937 random(7);
  const auto pick = [&](int below) { return static_cast<int>(random() % below); };
  for (int round = 0; round < 400; ++round) {
    Events in;
    std::int64_t t = 0;
    const int size = 1 + pick(40);
    for (int i = 0; i < size; ++i) {
      // Mostly forward in small steps; now and then a jump back or far ahead.
      const int move = pick(20);
      t += move == 0 ? -2000 : move == 1 ? 3500 : pick(900);
      const std::int64_t x = pick(4) * 6;
      switch (pick(8)) {
        case 0:
          in.push_back(sample(t, x));
          break;
        case 1:
          in.push_back(pauseStart(t));
          break;
        case 2:
          in.push_back(key("a", t));
          break;
        default:
          in.push_back(act("left_click", t, x));
          break;
      }
    }
    Words expected = groupedByDefinition(in);
    Words got;
    for (const auto& r : Service::groupMultipleClicks(in)) {
      std::string line = describe(r);
      if (r.e == "multiple_click_end") line += "/" + std::to_string(*r.c->numberOfClicks);
      got.push_back(line);
    }
    // The pass sorts its output by time, the end after its equals.
    std::vector<std::pair<std::int64_t, std::string>> keyed;
    for (const auto& line : expected) {
      const auto at = line.find('@');
      keyed.emplace_back(std::stoll(line.substr(at + 1)), line);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      const bool aEnd = a.second.starts_with("multiple_click_end");
      const bool bEnd = b.second.starts_with("multiple_click_end");
      return a.first != b.first ? a.first < b.first : (!aEnd && bEnd);
    });
    expected.clear();
    for (auto& [time, line] : keyed) expected.push_back(line);
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

TEST(MergeScrolls, MergesRunsAndDissolvesIncidentalOnes) {
  const auto down4 = [](std::int64_t t) { return step("down", 4, t, "Browser"); };
  struct Case {
    const char* name;
    Events in;
    Words out;
  };
  const Case cases[] = {
      {"a 100 ms run is dissolved",
       {step("down", 3, 1000), step("down", 3, 1100)},
       {".@1000", ".@1100"}},
      {"a 600 ms run apart from other actions is kept",
       {down4(1000), down4(1200), down4(1400), down4(1600)},
       {"scroll_start@1000", "scroll_end@1600"}},
      {"an action 250 ms after dissolves it",
       {down4(1000), down4(1200), down4(1400), down4(1600), act("left_click", 1850)},
       {".@1000", ".@1600", "left_click@1850"}},
      {"an action 350 ms after does not",
       {down4(1000), down4(1200), down4(1400), down4(1600), act("left_click", 1950)},
       {"scroll_start@1000", "scroll_end@1600", "left_click@1950"}},
      {"an action 150 ms before dissolves it",
       {act("left_click", 850), down4(1000), down4(1200), down4(1400), down4(1600)},
       {"left_click@850", ".@1000", ".@1600"}},
      {"an action 250 ms before does not",
       {act("left_click", 750), down4(1000), down4(1200), down4(1400), down4(1600)},
       {"left_click@750", "scroll_start@1000", "scroll_end@1600"}},
      {"a pause inside a long span keeps it despite a close action",
       {down4(1000), down4(1200), pauseStart(1300), act("pause_end", 1350), down4(1400),
        down4(1600), act("left_click", 1610)},
       {"scroll_start@1000", "pause_start@1300", "pause_end@1350", "scroll_end@1600",
        "left_click@1610"}},
      {"a pause marker right after counts as no close action",
       {down4(1000), down4(1600), pauseStart(1650), act("pause_end", 1700),
        act("left_click", 1710)},
       {"scroll_start@1000", "scroll_end@1600", "pause_start@1650", "pause_end@1700",
        "left_click@1710"}},
      {"too little scrolled: the steps lose their words, samples stay between",
       {step("down", 3, 1000), sample(1100), sample(1200), step("up", 2, 1300)},
       {".@1000", "~@1100", "~@1200", ".@1300"}},
      {"a step without a distance adds nothing",
       {step("down", 4, 1000),
        TrackedEventData{.t = 1600, .e = "scroll", .c = EventContext{.scrollOrientation = "down"}}},
       {".@1000", ".@1600"}},
      {"a cursor sample does not split a run",
       {step("down", 3, 1000), sample(1100), step("down", 3, 1700)},
       {"scroll_start@1000", "~@1100", "scroll_end@1700"}},
      {"a click splits a run; single steps are always dissolved",
       {step("down", 5, 1000), act("left_click", 1300), step("down", 5, 1700)},
       {".@1000", ".@1000", "left_click@1300", ".@1700", ".@1700"}},
      {"a word-less record with a negative time splits a run",
       {step("down", 3, 1000), sample(-5), step("down", 3, 1700)},
       {"~@-5", ".@1000", ".@1700"}},
      {"held samples after the last step are sorted behind the end",
       {step("down", 3, 1000), step("down", 3, 1600), sample(1650), act("left_click", 2500)},
       {"scroll_start@1000", "scroll_end@1600", "~@1650", "left_click@2500"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(Service::mergeScrolls(c.in)), c.out) << c.name;
  }
}

TEST(MergeScrolls, TheMergedRecordsCarryOnlyPositionTimeAndTotals) {
  TrackedEventData first = step("down", 3, 1000, "Mail");
  first.x = 7;
  first.u = 1;
  const Events out =
      Service::mergeScrolls({first, step("up", 2, 1300, "Mail"), step("down", 2, 1600, "Browser")});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (TrackedEventData{.x = 7, .t = 1000, .e = "scroll_start"}));
  EXPECT_EQ(out[1],
            (TrackedEventData{
                .t = 1600,
                .e = "scroll_end",
                .c = EventContext{.appName = "Browser",
                                  .scrollContext = std::vector<ScrollContextItem>{{"down", 5}}}}));
}

TEST(MergeScrolls, ListsEveryDirectionAboveFourAndDissolvedStepsKeepTheirOtherFields) {
  const Events kept = Service::mergeScrolls(
      {step("down", 6, 1000), step("left", 5, 1300), step("diagonal", 9, 1600)});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].c->scrollContext,
            (std::vector<ScrollContextItem>{{"down", 6}, {"left", 5}, {"diagonal", 9}}));

  TrackedEventData lonely = step("down", 2, 1000, "Mail");
  lonely.m = true;
  lonely.words = std::vector<std::string>{"w"};
  const Events dissolved = Service::mergeScrolls({lonely});
  TrackedEventData expected = lonely;
  expected.e.reset();
  expected.c.reset();
  EXPECT_EQ(dissolved, Events{expected});
}

TEST(DissolveIncidentalScrolls, StripsTheSpanAndTheScrollContextInsideIt) {
  TrackedEventData inner = bare(50);
  inner.c =
      EventContext{.appName = "Mail", .scrollContext = std::vector<ScrollContextItem>{{"down", 5}}};
  TrackedEventData end = act("scroll_end", 100);
  end.c = EventContext{.scrollContext = std::vector<ScrollContextItem>{{"down", 5}}};
  const Events out = Service::dissolveIncidentalScrolls({act("scroll_start", 0), inner, end});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], bare(0));
  EXPECT_EQ(out[1].c, (EventContext{.appName = "Mail"}));
  EXPECT_EQ(out[2], bare(100));

  const Events open = {act("scroll_start", 0), sample(10)};
  EXPECT_EQ(Service::dissolveIncidentalScrolls(open), open) << "a start without an end stays";
}

}  // namespace
}  // namespace quendix
