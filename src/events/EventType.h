#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quendix {

// The kinds of raw input the handlers report. The raw value of each case is
// the event word written into a record's "e"; `none` is a cursor position and
// is written with no word at all (and "m": true).
//
// Normalised words ("scroll_start", "pause_end", ...) are deliberately not
// event types: building an EventType from them gives nothing.
enum class EventType {
  leftClick,
  rightClick,
  scroll,
  dragStart,
  dragEnd,
  textInput,
  none,
};

// Every case, in declaration order.
inline constexpr std::array<EventType, 7> kAllEventTypes = {
    EventType::leftClick, EventType::rightClick, EventType::scroll, EventType::dragStart,
    EventType::dragEnd,   EventType::textInput,  EventType::none,
};

// "left_click", "right_click", "scroll", "drag_start", "drag_end",
// "text_input", and "" for `none`.
constexpr std::string_view rawValue(EventType type) {
  switch (type) {
    case EventType::leftClick:
      return "left_click";
    case EventType::rightClick:
      return "right_click";
    case EventType::scroll:
      return "scroll";
    case EventType::dragStart:
      return "drag_start";
    case EventType::dragEnd:
      return "drag_end";
    case EventType::textInput:
      return "text_input";
    case EventType::none:
      return "";
  }
  return "";
}

// The case whose raw value is `raw`; nothing for any other text.
constexpr std::optional<EventType> eventTypeFromRawValue(std::string_view raw) {
  for (EventType type : kAllEventTypes) {
    if (rawValue(type) == raw) return type;
  }
  return std::nullopt;
}

}  // namespace quendix
