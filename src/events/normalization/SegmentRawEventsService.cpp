#include "events/normalization/SegmentRawEventsService.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "events/normalization/EventWords.h"
#include "events/normalization/SliceByTimeRange.h"

namespace quendix {

using namespace event_words;

namespace {

// The cursor comes to rest within this long after an action: samples up to
// this far after the action's (last) event belong to its intent window.
constexpr std::int64_t kCursorRestWindowMs = 250;
// A point action's intent window is at least this long: a click right after
// another one still shows the pointer's approach.
constexpr std::int64_t kShortestIntentWindowMs = 100;

constexpr std::string_view kUnknownEvent = "unknown_event";
constexpr std::string_view kPauseSegment = "pause";
constexpr std::string_view kPausePlaySegment = "pause_play";

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kSegmentTypeByEventWord = {{
    {"left_click", "left_click"},
    {"pause_play", "pause_play"},
    {"right_click", "right_click"},
    {"multiple_click_start", "multiple_click"},
    {"key_command", "key_command"},
    {"text_input", "text_input"},
    {"scroll_start", "scroll"},
    {"drag_start", "drag_drop"},
    {"key_command_start", "key_command"},
    {"text_input_start", "text_input"},
    {"pause_start", "pause"},
    {"pause_end", "pause"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kEndWordByStartWord = {{
    {"pause_start", "pause_end"},
    {"multiple_click_start", "multiple_click_end"},
    {"scroll_start", "scroll_end"},
    {"drag_start", "drag_end"},
    {"key_command_start", "key_command_end"},
    {"text_input_start", "text_input_end"},
}};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// One segmentation run over one list: the lookups its steps need, built
// once, and the steps themselves.
class Segmenter {
 public:
  explicit Segmenter(const std::vector<TrackedEventData>& events)
      : events_(events), n_(events.size()), finalAfter_(n_, true), previousTyped_(n_, kNone) {
    // finalAfter_[k]: every typed event after k is a pause marker and no
    // such "pause_start" is isolated.
    for (std::size_t k = n_; k-- > 1;) {
      const TrackedEventData& next = events_[k];
      const bool quiet = !isWorded(next) || is(next, pauseEnd) ||
                         (is(next, pauseStart) && next.pauseType != isolated);
      finalAfter_[k - 1] = finalAfter_[k] && quiet;
    }
    std::size_t typed = kNone;
    for (std::size_t k = 0; k < n_; ++k) {
      previousTyped_[k] = typed;
      if (isWorded(events_[k])) typed = k;
    }
    for (std::size_t k = 0; k < n_; ++k) {
      if (!events_[k].e) continue;
      for (std::size_t w = 0; w < kEndWordByStartWord.size(); ++w) {
        if (*events_[k].e == kEndWordByStartWord[w].second) endWordPositions_[w].push_back(k);
      }
    }
  }

  std::vector<EventSegment> run() {
    std::vector<EventSegment> segments;
    std::size_t i = 0;
    previousEnd_ = 0;
    while (i < n_) {
      const TrackedEventData& event = events_[i];
      if (!isWorded(event) || is(event, pauseEnd)) {
        ++i;
        continue;
      }
      Step step = is(event, pauseStart) ? pauseStep(i) : actionStep(i);
      if (step.segment) {
        segments.push_back(std::move(*step.segment));
        previousEnd_ = step.next;
      }
      i = step.next;
    }
    return segments;
  }

 private:
  struct Step {
    std::optional<EventSegment> segment;
    std::size_t next;
  };
  struct Absorbed {
    std::int64_t endTime;
    std::size_t next;
  };

  std::int64_t t(std::size_t k) const { return events_[k].t; }
  std::int64_t earliestStart() const { return t(previousEnd_); }

  Step pauseStep(std::size_t k) const {
    if (k + 1 == n_ || !is(events_[k + 1], pauseEnd)) return {std::nullopt, k + 1};
    const TrackedEventData& start = events_[k];
    const TrackedEventData& end = events_[k + 1];
    // Pauses within an action sequence are recorded on the following
    // segment, never as segments of their own.
    if (start.pauseType.value_or(std::string(actionSequence)) != isolated) {
      return {std::nullopt, k + 2};
    }
    if (subtractSaturating(end.t, start.t) <= 0) return {std::nullopt, k + 2};
    const bool final = finalAfter_[k];

    EventSegment segment;
    segment.type = std::string(kPauseSegment);
    segment.startTime = start.t;
    segment.endTime = end.t;
    segment.preIntentTime = earliestStart();
    segment.postIntentTime = final ? t(n_ - 1) : end.t;
    segment.predictivePauseType = (end.u && *end.u > 0) ? "ui_change" : "pause_idle";
    return {std::move(segment), final ? n_ : k + 2};
  }

  Step actionStep(std::size_t k) const {
    const std::string& word = *events_[k].e;
    const std::string_view type = SegmentRawEventsService::segmentTypeForEventWord(word);
    const bool final = finalAfter_[k];
    for (std::size_t w = 0; w < kEndWordByStartWord.size(); ++w) {
      if (word == kEndWordByStartWord[w].first) return rangeStep(k, w, type, final);
    }
    return pointStep(k, type, final);
  }

  Step pointStep(std::size_t k, std::string_view type, bool final) const {
    const TrackedEventData& anchor = events_[k];
    const Absorbed absorbed = absorbCursorSamples(k + 1, anchor, final);
    EventSegment segment;
    segment.type = std::string(type);
    segment.startTime = anchor.t;
    segment.endTime = anchor.t;
    segment.preIntentTime = adjustedPreIntentTime(k, anchor, earliestStart(), absorbed.endTime);
    segment.postIntentTime = absorbed.endTime;
    segment.context = anchor.c;
    return {std::move(segment), absorbed.next};
  }

  Step rangeStep(std::size_t k, std::size_t endWord, std::string_view type, bool final) const {
    // The first closing word after the start; nothing in between is looked
    // at, not even another start of the same kind.
    const std::vector<std::size_t>& ends = endWordPositions_[endWord];
    const auto found = std::upper_bound(ends.begin(), ends.end(), k);
    if (found == ends.end()) return pointStep(k, type, final);
    const std::size_t j = *found;

    const Absorbed absorbed = absorbCursorSamples(j + 1, events_[j], final);
    EventSegment segment;
    segment.type = std::string(type);
    segment.startTime = t(k);
    segment.endTime = t(j);
    segment.preIntentTime = earliestStart();
    segment.postIntentTime = absorbed.endTime;
    segment.context = events_[j].c;
    return {std::move(segment), absorbed.next};
  }

  // The untyped samples from `from` on that belong to the action anchored at
  // `anchor`: within 250 ms of the anchor, or the whole tail for a final
  // action.
  Absorbed absorbCursorSamples(std::size_t from, const TrackedEventData& anchor, bool final) const {
    if (final) return from >= n_ ? Absorbed{anchor.t, n_} : Absorbed{t(n_ - 1), n_};
    const std::int64_t limit = addSaturating(anchor.t, kCursorRestWindowMs);
    Absorbed out{anchor.t, n_};
    std::size_t k = from;
    for (; k < n_ && !isWorded(events_[k]) && t(k) <= limit; ++k) out.endTime = t(k);
    out.next = k;
    return out;
  }

  // The start of a pause that ends right before the action at k (with only
  // untyped events between), when there is one.
  std::optional<std::int64_t> precedingPauseStartTime(std::size_t k,
                                                      std::int64_t actionTime) const {
    const std::size_t end = previousTyped_[k];
    if (end == kNone || !is(events_[end], pauseEnd) || t(end) > actionTime) return std::nullopt;
    const std::size_t start = previousTyped_[end];
    if (start == kNone || !is(events_[start], pauseStart)) return std::nullopt;
    return t(start);
  }

  std::int64_t adjustedPreIntentTime(std::size_t k, const TrackedEventData& anchor,
                                     std::int64_t earliest, std::int64_t intentEnd) const {
    if (subtractSaturating(intentEnd, earliest) >= kShortestIntentWindowMs) return earliest;
    std::int64_t widened =
        std::max<std::int64_t>(subtractSaturating(intentEnd, kShortestIntentWindowMs), 0);
    if (const auto pause = precedingPauseStartTime(k, anchor.t))
      widened = std::max(widened, *pause);
    return std::min(widened, earliest);
  }

  const std::vector<TrackedEventData>& events_;
  const std::size_t n_;
  std::vector<bool> finalAfter_;
  std::vector<std::size_t> previousTyped_;
  std::array<std::vector<std::size_t>, kEndWordByStartWord.size()> endWordPositions_;
  std::size_t previousEnd_ = 0;
};

bool isActionSequencePauseStart(const TrackedEventData& record) {
  return is(record, pauseStart) && record.pauseType == actionSequence;
}

}  // namespace

std::string_view SegmentRawEventsService::segmentTypeForEventWord(std::string_view word) {
  for (const auto& [eventWord, type] : kSegmentTypeByEventWord) {
    if (eventWord == word) return type;
  }
  return kUnknownEvent;
}

std::optional<std::string_view> SegmentRawEventsService::endWordForStartWord(
    std::string_view startWord) {
  for (const auto& [start, end] : kEndWordByStartWord) {
    if (start == startWord) return end;
  }
  return std::nullopt;
}

std::pair<SegmentRawEventsService::Events, bool>
SegmentRawEventsService::prepareEventsForSegmentation(Events events) {
  bool changed = false;
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    TrackedEventData& record = events[i];
    if (isActionSequencePauseStart(record) && is(events[i + 1], pauseEnd)) {
      record.pauseType = std::string(isolated);
      changed = true;
    }
  }
  return {std::move(events), changed};
}

SegmentRawEventsService::Segments SegmentRawEventsService::segment(
    const Events& events, const IndexingFlag& isEventIndexingEnabled) {
  if (events.empty()) return {};
  Segments segments = Segmenter(events).run();
  if (segments.empty()) return segments;

  // The rollout switch of the time index is on unless the caller's setting
  // says no.
  const bool indexed = !isEventIndexingEnabled || isEventIndexingEnabled();
  segments = attachActionSequencePauses(std::move(segments), events, indexed);
  std::erase_if(segments, [](const EventSegment& s) { return s.type == kPausePlaySegment; });
  return segments;
}

SegmentRawEventsService::Segments SegmentRawEventsService::attachActionSequencePauses(
    Segments segments, const Events& events, bool indexed) {
  if (segments.empty()) return segments;

  // Only action-sequence pause starts can ever be attached; the other
  // events are left out of the candidates from the start. `candidates`
  // keeps list order.
  std::vector<std::size_t> candidates;
  for (std::size_t k = 0; k < events.size(); ++k) {
    if (isActionSequencePauseStart(events[k])) candidates.push_back(k);
  }
  auto timeOf = [&](std::size_t k) { return events[k].t; };
  const bool inTimeOrder =
      std::is_sorted(candidates.begin(), candidates.end(),
                     [&](std::size_t a, std::size_t b) { return timeOf(a) < timeOf(b); });
  if (indexed && !inTimeOrder) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](std::size_t a, std::size_t b) { return timeOf(a) < timeOf(b); });
  }
  std::vector<std::int64_t> times(candidates.size());
  std::transform(candidates.begin(), candidates.end(), times.begin(), timeOf);

  for (std::size_t b = 0; b < segments.size(); ++b) {
    const std::int64_t lower = b == 0 ? 0 : segments[b - 1].postIntentTime;
    const std::int64_t upper = segments[b].startTime;
    if (indexed || inTimeOrder) {
      // In time order the first candidate of the list inside the window is
      // also the earliest one: two binary searches find it.
      const auto slice = sliceByTimeRange<std::size_t>(candidates, times, addSaturating(lower, 1),
                                                       addSaturating(upper, -1));
      for (std::size_t k : slice) {
        if (lower < timeOf(k) && timeOf(k) < upper) {
          segments[b].pauseStartTime = timeOf(k);
          break;
        }
      }
    } else {
      // A list out of time order, without the index: the first candidate in
      // list order.
      for (std::size_t k : candidates) {
        if (lower < timeOf(k) && timeOf(k) < upper) {
          segments[b].pauseStartTime = timeOf(k);
          break;
        }
      }
    }
  }
  return segments;
}

}  // namespace quendix
