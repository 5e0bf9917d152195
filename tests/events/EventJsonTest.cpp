#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/EventJson.h"
#include "events/EventJsonError.h"
#include "events/EventType.h"
#include "support/NestedJson.h"

namespace quendix {
namespace {

using events::decodeEvents;
using events::decodeSegments;
using events::encodeEvents;
using events::encodeSegments;

TrackedEventData record(std::int64_t x, std::int64_t y, std::int64_t t) {
  TrackedEventData r;
  r.x = x;
  r.y = y;
  r.t = t;
  return r;
}

EventSegment segment(std::string type, std::int64_t start, std::int64_t end, std::int64_t pre,
                     std::int64_t post) {
  EventSegment s;
  s.type = std::move(type);
  s.startTime = start;
  s.endTime = end;
  s.preIntentTime = pre;
  s.postIntentTime = post;
  return s;
}

// ---- Event words ----------------------------------------------------------

TEST(EventTypeTest, RawValuesRoundTripInDeclarationOrder) {
  const std::vector<std::string> expected = {"left_click", "drag_start", "text_input"};
  const std::vector<std::string> raw = {std::string(rawValue(kAllEventTypes[0])),
                                        std::string(rawValue(kAllEventTypes[3])),
                                        std::string(rawValue(kAllEventTypes[5]))};
  EXPECT_EQ(raw, expected);
  for (EventType type : kAllEventTypes) {
    EXPECT_EQ(eventTypeFromRawValue(rawValue(type)), type) << rawValue(type);
  }
  EXPECT_EQ(kAllEventTypes.back(), EventType::none);
}

TEST(EventTypeTest, EmptyTextIsACursorPositionAndNormalisedWordsAreNoTypes) {
  EXPECT_EQ(eventTypeFromRawValue(""), EventType::none);
  EXPECT_EQ(eventTypeFromRawValue("scroll_start"), std::nullopt);
  EXPECT_EQ(eventTypeFromRawValue("pause_start"), std::nullopt);
  EXPECT_EQ(eventTypeFromRawValue("Left_Click"), std::nullopt);
}

// ---- Byte-exact encodings --------------------------------------------------

struct EncodingCase {
  const char* name;
  TrackedEventData record;
  const char* json;
};

std::vector<EncodingCase> encodingCases() {
  std::vector<EncodingCase> cases;

  TrackedEventData cursor = record(412, 300, 1520);
  cursor.m = true;
  cases.push_back({"cursor position: no e, no c, keys in byte order", cursor,
                   R"({"m":true,"t":1520,"x":412,"y":300})"});

  TrackedEventData scroll = record(10, 20, 30);
  scroll.e = "scroll";
  scroll.c = EventContext{};
  scroll.c->scrollOrientation = "down";
  scroll.c->scrollDistance = 12;
  cases.push_back({"scroll context without app name", scroll,
                   R"({"c":{"scroll_distance":12,"scroll_orientation":"down"},"e":"scroll",)"
                   R"("t":30,"x":10,"y":20})"});

  TrackedEventData emptyText = record(1, 2, 3);
  emptyText.e = "text_input";
  emptyText.c = EventContext{};
  emptyText.c->typedText = "";
  emptyText.c->appName = "Editor";
  cases.push_back({"empty typed text is left out", emptyText,
                   R"({"c":{"app_name":"Editor"},"e":"text_input","t":3,"x":1,"y":2})"});

  TrackedEventData zeroDistance = record(1, 2, 3);
  zeroDistance.e = "scroll";
  zeroDistance.c = EventContext{};
  zeroDistance.c->scrollDistance = 0;
  zeroDistance.c->scrollContext = std::vector<ScrollContextItem>{};
  cases.push_back({"empty scroll list left out, distance 0 written", zeroDistance,
                   R"({"c":{"scroll_distance":0},"e":"scroll","t":3,"x":1,"y":2})"});

  TrackedEventData emptyContext = record(-5, 0, 7);
  emptyContext.e = "left_click";
  emptyContext.c = EventContext{};
  emptyContext.c->appName = "";
  emptyContext.c->scrollOrientation = "";
  cases.push_back({"context with only empty values is still written", emptyContext,
                   R"({"c":{},"e":"left_click","t":7,"x":-5,"y":0})"});

  TrackedEventData full = record(1, 2, 3);
  full.e = "pause_start";
  full.u = 3;
  full.l = -4;
  full.pauseType = "isolated";
  full.pauseContext = "before";
  full.words = std::vector<std::string>{"open", "file"};
  full.c = EventContext{};
  full.c->scrollContext = std::vector<ScrollContextItem>{{"up", 5}, {"left", 2}};
  full.c->numberOfClicks = 3;
  cases.push_back({"every record key sorts by bytes (pause_* before t, words last)", full,
                   R"({"c":{"number_of_clicks":3,"scroll_context":[{"scroll_distance":5,)"
                   R"("scroll_orientation":"up"},{"scroll_distance":2,"scroll_orientation":)"
                   R"("left"}]},"e":"pause_start","l":-4,"pause_context":"before",)"
                   R"("pause_type":"isolated","t":3,"u":3,"words":["open","file"],"x":1,"y":2})"});

  TrackedEventData text = record(0, 0, 1);
  text.e = "text_input";
  text.c = EventContext{};
  text.c->typedText = "a\"b\\c\n\u00e9\u2713";
  cases.push_back({"quotes and controls escaped, other UTF-8 kept", text,
                   "{\"c\":{\"text\":\"a\\\"b\\\\c\\n\u00e9\u2713\"},\"e\":\"text_input\","
                   "\"t\":1,\"x\":0,\"y\":0}"});
  return cases;
}

TEST(EventJsonTest, RecordsEncodeByteForByte) {
  for (const auto& c : encodingCases()) {
    EXPECT_EQ(encodeEvents({c.record}), std::string("[") + c.json + "]") << c.name;
  }
}

TEST(EventJsonTest, FileIsOneLineArray) {
  TrackedEventData a = record(1, 1, 1);
  a.m = true;
  TrackedEventData b = record(2, 2, 2);
  b.e = "left_click";
  EXPECT_EQ(encodeEvents({a, b}),
            R"([{"m":true,"t":1,"x":1,"y":1},{"e":"left_click","t":2,"x":2,"y":2}])");
  EXPECT_EQ(encodeEvents({}), "[]");
  EXPECT_EQ(encodeSegments({}), "[]");
}

TEST(EventJsonTest, SegmentsEncodeByteForByte) {
  EXPECT_EQ(encodeSegments({segment("left_click", 1000, 1000, 900, 1200)}),
            R"([{"end_time":1000,"post_intent_time":1200,"pre_intent_time":900,)"
            R"("start_time":1000,"type":"left_click"}])");

  EventSegment pause = segment("pause", 2000, 2600, 1990, 2600);
  pause.predictivePauseType = "ui_change";
  pause.pauseStartTime = 1950;
  EXPECT_EQ(encodeSegments({pause}),
            R"([{"end_time":2600,"pause_start_time":1950,"post_intent_time":2600,)"
            R"("pre_intent_time":1990,"predictive_pause_type":"ui_change","start_time":2000,)"
            R"("type":"pause"}])");

  EventSegment typed = segment("text_input", 1, 2, 0, 3);
  typed.context = EventContext{};
  typed.context->typedText = "";
  EXPECT_EQ(encodeSegments({typed}),
            R"([{"context":{},"end_time":2,"post_intent_time":3,"pre_intent_time":0,)"
            R"("start_time":1,"type":"text_input"}])");

  EventSegment framed = segment("scroll", 1, 2, 0, 3);
  framed.preActionDurationMs = 10;
  framed.postActionDurationMs = 20;
  framed.sequenceFrames = std::vector<SegmentSequenceFrame>{{5, "key", "/tmp/a.png", 12}};
  framed.sequenceFrames->push_back(SegmentSequenceFrame{6, "rest", std::nullopt, std::nullopt});
  EXPECT_EQ(encodeSegments({framed}),
            R"([{"end_time":2,"post_action_duration":20,"post_intent_time":3,)"
            R"("pre_action_duration":10,"pre_intent_time":0,"sequence_frames":[)"
            R"({"file_path":"/tmp/a.png","file_size_kb":12,"timestamp":5,"type":"key"},)"
            R"({"timestamp":6,"type":"rest"}],"start_time":1,"type":"scroll"}])");
}

// ---- Round trips -------------------------------------------------------------

TEST(EventJsonTest, EveryOptionalRecordFieldRoundTrips) {
  // One record per optional field, then one with all of them, so a field
  // lost by either direction shows up alone.
  std::vector<TrackedEventData> records;
  auto add = [&](auto set) {
    TrackedEventData r = record(-3, 4, 99);
    set(r);
    records.push_back(r);
  };
  add([](TrackedEventData& r) { r.e = "drag_end"; });
  add([](TrackedEventData& r) { r.m = true; });
  add([](TrackedEventData& r) { r.m = false; });
  add([](TrackedEventData& r) { r.u = 3; });
  add([](TrackedEventData& r) { r.l = 0; });
  add([](TrackedEventData& r) { r.pauseType = "action_sequence"; });
  add([](TrackedEventData& r) { r.pauseContext = "after"; });
  add([](TrackedEventData& r) { r.words = std::vector<std::string>{}; });
  add([](TrackedEventData& r) { r.words = std::vector<std::string>{"a", "b"}; });
  add([](TrackedEventData& r) { r.c = EventContext{}; });
  add([](TrackedEventData& r) {
    r.c = EventContext{};
    r.c->appName = "Mail";
  });
  add([](TrackedEventData& r) {
    r.c = EventContext{};
    r.c->typedText = "[⌘C]";
  });
  add([](TrackedEventData& r) {
    r.c = EventContext{};
    r.c->scrollOrientation = "left";
  });
  add([](TrackedEventData& r) {
    r.c = EventContext{};
    r.c->scrollDistance = -7;
  });
  add([](TrackedEventData& r) {
    r.c = EventContext{};
    r.c->scrollContext = std::vector<ScrollContextItem>{{"down", 9}};
  });
  add([](TrackedEventData& r) {
    r.c = EventContext{};
    r.c->numberOfClicks = 0;
  });
  add([](TrackedEventData& r) {
    r.e = "scroll_end";
    r.m = true;
    r.u = 1;
    r.l = 2;
    r.pauseType = "isolated";
    r.pauseContext = "before";
    r.words = std::vector<std::string>{"x"};
    r.c = EventContext{"App", "text", "up", 4, std::vector<ScrollContextItem>{{"up", 4}}, 2};
  });
  add([](TrackedEventData& r) {
    r.x = INT64_MIN;
    r.t = INT64_MAX;
  });

  for (const auto& r : records) {
    const std::string once = encodeEvents({r});
    EXPECT_EQ(decodeEvents(once), std::vector<TrackedEventData>{r}) << once;
  }
  EXPECT_EQ(decodeEvents(encodeEvents(records)), records);
}

TEST(EventJsonTest, EveryOptionalSegmentFieldRoundTrips) {
  EventSegment all = segment("drag_drop", 10, 20, 5, 25);
  all.context = EventContext{};
  all.context->appName = "Files";
  all.context->numberOfClicks = 2;
  all.pauseStartTime = 1;
  all.predictivePauseType = "pause_idle";
  all.adjustedStartTime = 11;
  all.adjustedEndTime = 19;
  all.durationMs = 10;
  all.preActionDurationMs = 3;
  all.postActionDurationMs = 4;
  all.videoFilePath = "/v.mp4";
  all.videoFileSizeKb = 100;
  all.lowResVideoFilePath = "/v-low.mp4";
  all.lowResVideoFileSizeKb = 50;
  all.sequenceFrames = std::vector<SegmentSequenceFrame>{{7, "start", "/f.png", 1}};
  const std::vector<EventSegment> segments = {all, segment("unknown_event", 0, 0, 0, 0)};
  EXPECT_EQ(decodeSegments(encodeSegments(segments)), segments);
}

TEST(EventJsonTest, FieldsTheRecorderNeverSetsSurviveDecodeAndEncodeUnchanged) {
  const std::string events = R"([{"e":"pause_end","t":5,"u":3,"x":1,"y":2}])";
  const auto decoded = decodeEvents(events);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].u, 3);
  EXPECT_EQ(encodeEvents(decoded), events);

  const std::string segments =
      R"([{"duration_ms":40,"end_time":2,"post_intent_time":3,"pre_intent_time":0,)"
      R"("sequence_frames":[{"timestamp":1,"type":"t"}],"start_time":1,"type":"scroll"}])";
  const auto decodedSegments = decodeSegments(segments);
  ASSERT_EQ(decodedSegments.size(), 1u);
  EXPECT_EQ(decodedSegments[0].durationMs, 40);
  ASSERT_TRUE(decodedSegments[0].sequenceFrames);
  EXPECT_EQ(encodeSegments(decodedSegments), segments);
}

TEST(EventJsonTest, NullMissingEmptyAndUnknownKeysReadAsAbsent) {
  const auto decoded = decodeEvents(
      R"([{"x":1,"y":2,"t":3,"e":null,"m":null,"c":{"text":"","app_name":null},"zz":[1,{}]}])");
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_FALSE(decoded[0].e);
  EXPECT_FALSE(decoded[0].m);
  ASSERT_TRUE(decoded[0].c);
  // The empty text was written by someone else's encoder; it reads back as
  // given, and our encoder then leaves it out.
  EXPECT_EQ(decoded[0].c->typedText, "");
  EXPECT_FALSE(decoded[0].c->appName);
  EXPECT_EQ(encodeEvents(decoded), R"([{"c":{},"t":3,"x":1,"y":2}])");

  // Written by us, an empty text is gone when read back.
  TrackedEventData r = record(0, 0, 0);
  r.c = EventContext{};
  r.c->typedText = "";
  EXPECT_FALSE(decodeEvents(encodeEvents({r}))[0].c->typedText);

  // Integral numbers written with a fraction of zero are integers.
  EXPECT_EQ(decodeEvents(R"([{"x":1.0,"y":-2.0,"t":3e3}])")[0].t, 3000);
}

// ---- Decoding failures --------------------------------------------------------

struct BadFileCase {
  const char* name;
  std::string json;
  const char* expectedInMessage;
};

TEST(EventJsonTest, AnyBadRecordFailsTheWholeEventsFile) {
  const BadFileCase cases[] = {
      {"no t in the second record", R"([{"x":1,"y":2,"t":3},{"x":1,"y":2},{"x":1,"y":2,"t":9}])",
       "record 1"},
      {"no x", R"([{"y":2,"t":3}])", "\"x\""},
      {"no y", R"([{"x":2,"t":3}])", "\"y\""},
      {"null t", R"([{"x":1,"y":2,"t":null}])", "\"t\""},
      {"t as text", R"([{"x":1,"y":2,"t":"3"}])", "\"t\""},
      {"t with a fraction", R"([{"x":1,"y":2,"t":3.5}])", "\"t\""},
      {"t beyond 64 bits", R"([{"x":1,"y":2,"t":9223372036854775808}])", "\"t\""},
      {"m as text", R"([{"x":1,"y":2,"t":3,"m":"yes"}])", "\"m\""},
      {"words with a number", R"([{"x":1,"y":2,"t":3,"words":["a",1]}])", "\"words\""},
      {"context not an object", R"([{"x":1,"y":2,"t":3,"c":[]}])", "\"c\""},
      {"scroll item without distance",
       R"([{"x":1,"y":2,"t":3,"c":{"scroll_context":[{"scroll_orientation":"up"}]}}])",
       "\"scroll_distance\""},
      {"scroll item without orientation",
       R"([{"x":1,"y":2,"t":3,"c":{"scroll_context":[{"scroll_distance":1}]}}])",
       "\"scroll_orientation\""},
      {"record not an object", R"([{"x":1,"y":2,"t":3},7])", "record 1"},
      {"not an array", R"({"x":1,"y":2,"t":3})", "array"},
      {"not JSON", R"([{"x":1,)", "JSON"},
      {"an unknown key nested past the depth limit",
       R"([{"x":1,"y":2,"t":3,"extra":)" + test::tooDeepArrays() + "}]", "JSON"},
  };
  for (const auto& c : cases) {
    try {
      decodeEvents(c.json);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const EventJsonError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expectedInMessage), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

TEST(EventJsonTest, AnyBadSegmentFailsTheWholeSegmentsFile) {
  const std::string complete =
      R"("type":"scroll","start_time":1,"end_time":2,"pre_intent_time":0,"post_intent_time":3)";
  const BadFileCase cases[] = {
      {"no type", R"([{"start_time":1,"end_time":2,"pre_intent_time":0,"post_intent_time":3}])",
       "\"type\""},
      {"no start", R"([{"type":"pause","end_time":2,"pre_intent_time":0,"post_intent_time":3}])",
       "\"start_time\""},
      {"no end", R"([{"type":"pause","start_time":2,"pre_intent_time":0,"post_intent_time":3}])",
       "\"end_time\""},
      {"no pre", R"([{"type":"pause","start_time":2,"end_time":2,"post_intent_time":3}])",
       "\"pre_intent_time\""},
      {"no post", R"([{"type":"pause","start_time":2,"end_time":2,"pre_intent_time":3}])",
       "\"post_intent_time\""},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(decodeSegments(std::string("[{") + complete + "}," + c.json.substr(1)),
                 EventJsonError)
        << c.name;
  }
  const std::string frameWithoutType =
      "[{" + complete + R"(,"sequence_frames":[{"timestamp":1}]}])";
  const std::string frameWithoutTime = "[{" + complete + R"(,"sequence_frames":[{"type":"a"}]}])";
  EXPECT_THROW(decodeSegments(frameWithoutType), EventJsonError);
  EXPECT_THROW(decodeSegments(frameWithoutTime), EventJsonError);
  EXPECT_EQ(decodeSegments("[{" + complete + "}]").size(), 1u);
}

}  // namespace
}  // namespace quendix
