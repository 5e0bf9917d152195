#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events/EventContext.h"
#include "foundation/Json.h"

namespace quendix {

// One interaction kept by the recorder: a position relative to the top-left
// corner of the recorded area (integer points, y down), a time in whole
// milliseconds on the video's time line (user pauses cut out), an event word
// and an optional context. The element of events.json and
// normalized-events.json.
//
// A plain value: treat a record as constant once built; a pass that changes
// an event builds a new record from the old one and copies the fields it
// does not change (`u`, `l` and `words` included).
//
//   TrackedEventData cursor{.x = 412, .y = 300, .t = 1520, .m = true};
//   json::dumpCompact(cursor) == R"({"m":true,"t":1520,"x":412,"y":300})"
//
// JSON: "x", "y", "t" always, as integers; every optional field only when
// present (never null). Decoding requires "x", "y" and "t"; null and a
// missing key both give an absent optional; unknown keys are ignored.
struct TrackedEventData {
  std::int64_t x = 0;  // "x"
  std::int64_t y = 0;  // "y"
  std::int64_t t = 0;  // "t", milliseconds on the video's time line
  // "e": the event word; absent on cursor-position records.
  std::optional<std::string> e;
  // "m": true on cursor-position records from the handlers, else absent.
  std::optional<bool> m;
  // "c": the event's context.
  std::optional<EventContext> c;
  // "u": never set by the recorder; above 0 on a "pause_end" it marks a
  // change of the user interface for the segmentation.
  std::optional<std::int64_t> u;
  // "l": never set by the recorder; carried unchanged.
  std::optional<std::int64_t> l;
  // "pause_type": "action_sequence" or "isolated", on "pause_start" records
  // after normalisation.
  std::optional<std::string> pauseType;
  // "pause_context": "before" or "after", on "pause_start" records.
  std::optional<std::string> pauseContext;
  // "words": never set by the recorder; carried unchanged.
  std::optional<std::vector<std::string>> words;

  bool operator==(const TrackedEventData&) const = default;
};

// Decoding throws EventJsonError naming the missing or mistyped key.
void to_json(json::Json& out, const TrackedEventData& record);
void from_json(const json::Json& in, TrackedEventData& record);

}  // namespace quendix
