#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "events/TrackedEventData.h"

// The event words and small record predicates shared by the normalisation
// and the segmentation. Internal to this folder's library.
namespace quendix::event_words {

inline constexpr std::string_view leftClick = "left_click";
inline constexpr std::string_view rightClick = "right_click";
inline constexpr std::string_view scroll = "scroll";
inline constexpr std::string_view dragStart = "drag_start";
inline constexpr std::string_view dragEnd = "drag_end";
inline constexpr std::string_view textInput = "text_input";
inline constexpr std::string_view pauseStart = "pause_start";
inline constexpr std::string_view pauseEnd = "pause_end";
inline constexpr std::string_view pausePlay = "pause_play";
inline constexpr std::string_view multipleClickStart = "multiple_click_start";
inline constexpr std::string_view multipleClickEnd = "multiple_click_end";
inline constexpr std::string_view scrollStart = "scroll_start";
inline constexpr std::string_view scrollEnd = "scroll_end";
inline constexpr std::string_view textInputStart = "text_input_start";
inline constexpr std::string_view textInputEnd = "text_input_end";
inline constexpr std::string_view keyCommand = "key_command";
inline constexpr std::string_view keyCommandStart = "key_command_start";
inline constexpr std::string_view keyCommandEnd = "key_command_end";

inline constexpr std::string_view actionSequence = "action_sequence";
inline constexpr std::string_view isolated = "isolated";

inline bool is(const TrackedEventData& record, std::string_view word) {
  return record.e && *record.e == word;
}
inline bool isWorded(const TrackedEventData& record) {
  return record.e.has_value();
}
inline bool isPauseMarker(const TrackedEventData& record) {
  return is(record, pauseStart) || is(record, pauseEnd);
}
inline bool isMovementSample(const TrackedEventData& record) {
  return record.m && *record.m;
}
// What a user did, as opposed to a cursor sample or a pause marker
// ("pause_play" counts).
inline bool isAction(const TrackedEventData& record) {
  return isWorded(record) && !isPauseMarker(record);
}

// Times come from files as well as from the tracker: arithmetic on them
// saturates instead of overflowing.
inline std::int64_t addSaturating(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  if (__builtin_add_overflow(a, b, &out)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

// `a - b`, saturated: the length of a span between two file times. Adding
// `-b` instead would overflow for the smallest time.
inline std::int64_t subtractSaturating(std::int64_t a, std::int64_t b) {
  std::int64_t out;
  if (__builtin_sub_overflow(a, b, &out)) {
    return b < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

// The typing-run rule: how a record takes part in a run of key presses.
// Passive records neither join nor close a run.
enum class TypingRole { member, passive, closing };

inline TypingRole typingRole(const TrackedEventData& record) {
  if (isPauseMarker(record)) return TypingRole::passive;
  if (isMovementSample(record)) return TypingRole::passive;
  if (is(record, textInput) || is(record, textInputStart) || is(record, textInputEnd)) {
    return TypingRole::member;
  }
  if (!isWorded(record) && record.t >= 0) return TypingRole::passive;
  return TypingRole::closing;
}

}  // namespace quendix::event_words
