#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events/EventContext.h"
#include "events/SegmentSequenceFrame.h"
#include "foundation/Json.h"

namespace quendix {

// One user action, or one pause that stands by itself, of segments.json.
// Times are whole milliseconds on the video's time line, like `t` of the
// event records.
//
// `type` is one of "left_click", "right_click", "multiple_click",
// "text_input", "key_command", "scroll", "drag_drop", "pause",
// "unknown_event" ("pause_play" exists only inside the segmentation and is
// never written). `predictivePauseType` is "pause_idle" or "ui_change".
//
// The fields from `adjustedStartTime` on belong to the format but the
// recorder never sets them: they are decoded when present, compared, and
// written back when present.
//
//   EventSegment click{.type = "left_click", .startTime = 1000, .endTime = 1000,
//                      .preIntentTime = 900, .postIntentTime = 1200};
//   // {"end_time":1000,"post_intent_time":1200,"pre_intent_time":900,
//   //  "start_time":1000,"type":"left_click"}
//
// JSON: the first five fields always (all five required when decoding);
// every optional one only when present; "context" with the EventContext
// rules (empty strings and an empty scroll list left out, {} when nothing is
// left). Note the keys without unit suffix: `preActionDurationMs` is
// "pre_action_duration", `postActionDurationMs` "post_action_duration".
struct EventSegment {
  std::string type;                                                 // "type"
  std::int64_t startTime = 0;                                       // "start_time"
  std::int64_t endTime = 0;                                         // "end_time"
  std::int64_t preIntentTime = 0;                                   // "pre_intent_time"
  std::int64_t postIntentTime = 0;                                  // "post_intent_time"
  std::optional<EventContext> context;                              // "context"
  std::optional<std::int64_t> pauseStartTime;                       // "pause_start_time"
  std::optional<std::string> predictivePauseType;                   // "predictive_pause_type"
  std::optional<std::int64_t> adjustedStartTime;                    // "adjusted_start_time"
  std::optional<std::int64_t> adjustedEndTime;                      // "adjusted_end_time"
  std::optional<std::int64_t> durationMs;                           // "duration_ms"
  std::optional<std::int64_t> preActionDurationMs;                  // "pre_action_duration"
  std::optional<std::int64_t> postActionDurationMs;                 // "post_action_duration"
  std::optional<std::string> videoFilePath;                         // "video_file_path"
  std::optional<std::int64_t> videoFileSizeKb;                      // "video_file_size_kb"
  std::optional<std::string> lowResVideoFilePath;                   // "low_res_video_file_path"
  std::optional<std::int64_t> lowResVideoFileSizeKb;                // "low_res_video_file_size_kb"
  std::optional<std::vector<SegmentSequenceFrame>> sequenceFrames;  // "sequence_frames"

  bool operator==(const EventSegment&) const = default;
};

// Decoding throws EventJsonError naming the missing or mistyped key.
void to_json(json::Json& out, const EventSegment& segment);
void from_json(const json::Json& in, EventSegment& segment);

}  // namespace quendix
