// Passes 5 to 8 of the normalisation (typing runs, rest samples, action
// timing, pause classification) and the whole normalisation with its metric.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "events/normalization/EventBuilders.h"
#include "events/normalization/EventNormalizationService.h"
#include "foundation/Clock.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using namespace quendix::test;
using Service = EventNormalizationService;
using Words = std::vector<std::string>;

TEST(GroupTextInput, TurnsTypingRunsIntoStartAndEnd) {
  struct Case {
    const char* name;
    Events in;
    bool mask;
    Words out;
    std::optional<std::string> endText;  // the text of the run's closing record
  };
  const Case cases[] = {
      {"two presses around a sample, closed by a click",
       {key("h", 100), sample(150), key("i", 200), act("left_click", 900)},
       false,
       {"text_input_start@100", "~@150", "text_input_end@200", "left_click@900"},
       "hi"},
      {"the same, masked (first maskable character with the fixed random)",
       {key("h", 100), sample(150), key("i", 200), act("left_click", 900)},
       true,
       {"text_input_start@100", "~@150", "text_input_end@200", "left_click@900"},
       "*i"},
      {"one press gives a start and an end at the same time",
       {key("a", 100)},
       false,
       {"text_input_start@100", "text_input_end@100"},
       "a"},
      {"one key description is one key command",
       {key("[Return]", 100)},
       true,
       {"key_command@100"},
       "[Return]"},
      {"several key descriptions bracket a key command",
       {key("[CMD+c]", 100), sample(150), key("[CMD+v]", 200)},
       true,
       {"key_command_start@100", "~@150", "key_command_end@200"},
       "[CMD+c][CMD+v]"},
      {"a key description with a letter is typing",
       {key("[Return]", 100), key("a", 200)},
       true,
       {"text_input_start@100", "text_input_end@200"},
       "[Return]*"},
      {"white space around key descriptions still makes a key command",
       {key("[Shift+Tab]", 100), key(" ", 200)},
       false,
       {"key_command_start@100", "key_command_end@200"},
       "[Shift+Tab] "},
      {"empty brackets are not a key description",
       {key("[]", 100)},
       false,
       {"text_input_start@100", "text_input_end@100"},
       "[]"},
      {"presses without text are typing with an empty text",
       {act("text_input", 100)},
       false,
       {"text_input_start@100", "text_input_end@100"},
       ""},
  };
  for (const auto& c : cases) {
    ScriptedRandom identity;
    const Events out = Service::groupTextInput(c.in, c.mask, identity);
    EXPECT_EQ(describe(out), c.out) << c.name;
    for (const auto& r : out) {
      if (r.e == "text_input_start" || r.e == "key_command_start") {
        EXPECT_EQ(textOf(r), std::nullopt) << c.name << ": the start carries no text";
      }
      if (r.e == "text_input_end" || r.e == "key_command_end" || r.e == "key_command") {
        EXPECT_EQ(textOf(r), c.endText) << c.name;
      }
    }
  }
}

TEST(GroupTextInput, PlacesPassiveRecordsAndClosingRecordsAroundTheRun) {
  struct Case {
    const char* name;
    Events in;
    Words out;
  };
  const Case cases[] = {
      {"a sample before the first press goes before the start",
       {act("left_click", 0), sample(50), key("a", 100), key("b", 200), pauseStart(300)},
       {"left_click@0", "~@50", "text_input_start@100", "text_input_end@200", "pause_start@300"}},
      {"a key command record closes the run and stays as it is",
       {key("a", 100), act("key_command", 150), key("b", 200)},
       {"text_input_start@100", "text_input_end@100", "key_command@150", "text_input_start@200",
        "text_input_end@200"}},
      {"cursor samples alone pass unchanged", {sample(1), sample(2)}, {"~@1", "~@2"}},
      {"a cursor sample with a negative time is passive",
       {key("a", 100), sample(-5), key("b", 200)},
       {"text_input_start@100", "~@-5", "text_input_end@200"}},
      {"another word-less record with a negative time closes the run",
       {key("a", 100), bare(-5), key("b", 200)},
       {"text_input_start@100", "text_input_end@100", ".@-5", "text_input_start@200",
        "text_input_end@200"}},
  };
  for (const auto& c : cases) {
    ScriptedRandom identity;
    EXPECT_EQ(describe(Service::groupTextInput(c.in, false, identity)), c.out) << c.name;
  }
}

TEST(GroupTextInput, StartAndEndKeepTheirPressesOtherFields) {
  TrackedEventData first = key("h", 100);
  first.c->appName = "Notes";
  first.x = 3;
  TrackedEventData last = act("text_input", 200);  // no context at all
  last.l = 8;
  SystemMaskingRandom random;
  const Events out = Service::groupTextInput({first, last}, false, random);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0],
            (TrackedEventData{
                .x = 3, .t = 100, .e = "text_input_start", .c = EventContext{.appName = "Notes"}}));
  EXPECT_EQ(out[1],
            (TrackedEventData{
                .t = 200, .e = "text_input_end", .c = EventContext{.typedText = "h"}, .l = 8}));
}

TEST(InsertRestSamples, AddsTheCursorsPositionRightAfterEachActionEnd) {
  TrackedEventData click = act("left_click", 1000, 5, 6);
  click.c = EventContext{.appName = "Finder"};
  click.u = 2;
  const Events out = Service::insertRestSamples({click, sample(1400)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], click);
  EXPECT_EQ(out[1], (TrackedEventData{.x = 5, .y = 6, .t = 1001, .u = 2}));
  EXPECT_EQ(out[2], sample(1400));

  struct Case {
    const char* name;
    Events in;
    Words out;
  } cases[] = {
      {"no rest sample before a pause start",
       {act("left_click", 10), pauseStart(20)},
       {"left_click@10", "pause_start@20"}},
      {"start words and pause ends get none",
       {act("scroll_start", 10), act("pause_end", 20), act("pause_play", 30)},
       {"scroll_start@10", "pause_end@20", "pause_play@30"}},
      {"every end word gets one",
       {act("multiple_click_end", 10), act("key_command", 20), act("drag_end", 30)},
       {"multiple_click_end@10", ".@11", "key_command@20", ".@21", "drag_end@30", ".@31"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(describe(Service::insertRestSamples(c.in)), c.out) << c.name;
}

TEST(AdjustActionTiming, GivesActionsALeadInAndATail) {
  struct Case {
    const char* name;
    Events in;
    std::vector<std::int64_t> out;
  };
  const Case cases[] = {
      {"samples in the lead move back with the click",
       {sample(900), sample(960), act("left_click", 1000)},
       {900, 901, 934}},
      {"the record right before stays 1 ms before the start",
       {sample(1000), act("left_click", 1000)},
       {933, 934}},
      {"records inside the tail are spaced after the end",
       {act("text_input_end", 2000), bare(2001), sample(2030), sample(2100)},
       {2066, 2067, 2068, 2100}},
      {"a pause starting inside the tail starts right after it",
       {act("scroll_end", 3000), pauseStart(3020)},
       {3066, 3067}},
      {"a drag moves earlier at both ends; its end stays after what lies before it",
       {act("drag_start", 1000), sample(1100), act("drag_end", 1200)},
       {834, 1100, 1101}},
      {"multiple click end gets a 34 ms tail",
       {act("multiple_click_end", 500), sample(520)},
       {534, 535}},
      {"equal times leave 1 ms apart", {sample(5), sample(5), sample(5)}, {5, 6, 7}},
      {"a negative first time becomes 0", {sample(-5), sample(3)}, {0, 3}},
      {"a lead reaching below 0 is lifted by the final step", {act("key_command", 10)}, {0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(times(Service::adjustActionTiming(c.in)), c.out) << c.name;
  }
}

TEST(ClassifyPauses, TypesEachPauseByTheActionsAroundIt) {
  struct Case {
    const char* name;
    Events in;
    std::optional<std::string> type;
    std::optional<std::string> context;
  };
  const auto around = [](bool before, bool after) {
    Events e;
    if (before) e.push_back(act("left_click", 0));
    e.push_back(pauseStart(100));
    e.push_back(sample(150));
    e.push_back(act("pause_end", 400));
    if (after) e.push_back(act("left_click", 500));
    return e;
  };
  const Case cases[] = {
      {"actions on both sides", around(true, true), "action_sequence", "before"},
      {"an action before only", around(true, false), "action_sequence", "after"},
      {"an action after only", around(false, true), "action_sequence", "before"},
      {"no action", around(false, false), "isolated", std::nullopt},
      {"a pause play counts as an action",
       {act("pause_play", 0), pauseStart(100), act("pause_end", 400)},
       "action_sequence",
       "after"},
      {"no end: unchanged",
       {act("left_click", 0), pauseStart(100), sample(200)},
       std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    const Events out = Service::classifyPauses(c.in);
    ASSERT_EQ(out.size(), c.in.size()) << c.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i].e == "pause_start") {
        EXPECT_EQ(out[i].pauseType, c.type) << c.name;
        EXPECT_EQ(out[i].pauseContext, c.context) << c.name;
      } else {
        EXPECT_EQ(out[i], c.in[i]) << c.name << ": only pause starts change";
      }
    }
  }
}

TEST(ClassifyPauses, AStartFollowedByAnotherStartStaysUnchanged) {
  TrackedEventData own = pauseStart(300);
  own.pauseContext = "mine";
  const Events out = Service::classifyPauses(
      {pauseStart(100), act("left_click", 200), own, act("pause_end", 400)});
  EXPECT_EQ(out[0], pauseStart(100));
  EXPECT_EQ(out[2].pauseType, "action_sequence");
  EXPECT_EQ(out[2].pauseContext, "after");

  const Events lonely = Service::classifyPauses({own, act("pause_end", 400)});
  EXPECT_EQ(lonely[0].pauseType, "isolated");
  EXPECT_EQ(lonely[0].pauseContext, "mine") << "an isolated pause keeps its own context";
}

// A clock whose time moves 1.5 ms each time it is read.
class SteppingClock final : public Clock {
 public:
  WallTime wallNow() const override { return WallTime{}; }
  TimePoint now() const override {
    now_ += std::chrono::microseconds(1500);
    return now_;
  }
  TimerId schedule(TimePoint, std::function<void()>) override { return 0; }
  bool cancel(TimerId) override { return false; }

 private:
  mutable TimePoint now_{};
};

struct RecordedMetric {
  std::string name;
  double value;
  NormalizationEnvironment::Tags tags;
  std::string file;
  std::string function;
};

TEST(Normalize, RunsThePassesInOrderAndRecordsItsDuration) {
  SteppingClock clock;
  std::vector<RecordedMetric> metrics;
  ScriptedRandom identity;
  NormalizationEnvironment environment{
      .clock = &clock,
      .metric =
          [&](const std::string& name, double value, const NormalizationEnvironment::Tags& tags,
              std::string_view file, std::string_view function) {
            metrics.push_back({name, value, tags, std::string(file), std::string(function)});
          },
      .random = &identity};

  // A short drag that becomes a click right after a typed word: the click
  // then closes the typing run (pass 2 before pass 5), gets its lead-in and
  // a rest sample; the video ends at 2000 ms, so the last sample is cut.
  const Events raw = {
      key("o", 100), key("k", 200), act("drag_start", 1000, 10, 10), act("drag_end", 1100, 12, 12),
      sample(1500),  sample(1950)};
  const Events out = Service::normalize(raw, 2000, false, environment);
  EXPECT_EQ(describe(out), (Words{"text_input_start@34", "text_input_end@266", ".@267",
                                  "left_click@934", ".@1001", "~@1500"}));
  EXPECT_EQ(textOf(out[1]), "*k") << "masked because the caller said it was not yet";

  ASSERT_EQ(metrics.size(), 1u);
  EXPECT_EQ(metrics[0].name, "recording.event_normalization.total_ms");
  EXPECT_DOUBLE_EQ(metrics[0].value, 1.5);
  EXPECT_EQ(metrics[0].tags,
            (NormalizationEnvironment::Tags{{"component", "EventNormalizationService"}}));
  EXPECT_EQ(std::filesystem::path(metrics[0].file).filename(), "EventNormalizationService.cpp");
  EXPECT_EQ(metrics[0].function, "normalize(events:durationMs:typedTextAlreadyMasked:)");

  const Events unmasked = Service::normalize(raw, 2000, true, environment);
  EXPECT_EQ(textOf(unmasked[1]), "ok") << "already masked text is not masked again";

  metrics.clear();
  EXPECT_TRUE(Service::normalize({}, 2000, false, environment).empty());
  EXPECT_TRUE(metrics.empty()) << "an empty list records no metric";
}

TEST(Normalize, MaskingWithoutItsRandomChoicesIsAWiringFault) {
  // Else the typed text would leave unmasked, or masked predictably.
  EXPECT_THROW(Service::normalize({key("a", 100)}, 10'000, false), std::invalid_argument);
}

TEST(Normalize, ReportsItsMetricThroughTheLoggerByDefault) {
  test::LogCapture log;
  Service::normalize({act("left_click", 100)}, 10'000, true);
  const std::string line = log.text();
  EXPECT_NE(line.find("[EventNormalizationService.cpp:normalize(events:durationMs:"
                      "typedTextAlreadyMasked:)] - METRIC recording.event_normalization.total_ms="),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(" tags={component=EventNormalizationService}"), std::string::npos) << line;
}

}  // namespace
}  // namespace quendix
