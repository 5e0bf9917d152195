// Passes 2 and 3 of the normalisation: short drags and click runs.
#include <cmath>
#include <cstdint>
#include <vector>

#include "events/normalization/EventNormalizationService.h"
#include "events/normalization/EventWords.h"

namespace quendix {

using namespace event_words;

namespace {

// A press that moved a little is still a click: drags of at most this long
// and this far are collapsed. Larger values would turn small deliberate drags
// (selecting a word) into clicks; smaller ones leave shaky clicks as drags.
constexpr std::int64_t kLongestClickDragMs = 200;
constexpr double kFarthestClickDrag = 20.0;

// A run of clicks counts from its first click for this long, and each click
// must land this near the previous one: the span of a triple click plus
// slack, and the jitter of a hand that does not mean to move.
constexpr std::int64_t kClickRunWindowMs = 3000;
constexpr double kFarthestClickStep = 10.0;
// The run's end record sits just after its last click.
constexpr std::int64_t kClickRunEndOffsetMs = 10;

double distance(const TrackedEventData& a, const TrackedEventData& b) {
  // The differences are taken in floating point so that positions read from
  // a file cannot overflow.
  const double dx = static_cast<double>(b.x) - static_cast<double>(a.x);
  const double dy = static_cast<double>(b.y) - static_cast<double>(a.y);
  return std::sqrt(dx * dx + dy * dy);
}

TrackedEventData withWord(TrackedEventData record, std::string_view word) {
  record.e = std::string(word);
  return record;
}

TrackedEventData withClickCount(TrackedEventData record, std::string_view word,
                                std::int64_t clicks) {
  record.e = std::string(word);
  EventContext context = record.c.value_or(EventContext{});
  context.numberOfClicks = clicks;
  record.c = std::move(context);
  return record;
}

}  // namespace

EventNormalizationService::Events EventNormalizationService::collapseShortDrags(Events events) {
  const std::size_t n = events.size();
  // Position of the first "drag_end" at or after each position (n: none),
  // so that finding a start's end does not rescan the list.
  std::vector<std::size_t> nextDragEnd(n + 1, n);
  for (std::size_t i = n; i-- > 0;) {
    nextDragEnd[i] = is(events[i], dragEnd) ? i : nextDragEnd[i + 1];
  }

  std::vector<bool> consumed(n, false);
  Events out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (consumed[i]) continue;
    TrackedEventData& record = events[i];
    const std::size_t j = is(record, dragStart) ? nextDragEnd[i + 1] : n;
    // Only records after i are read again, so i can be moved out.
    if (j < n && subtractSaturating(events[j].t, record.t) <= kLongestClickDragMs &&
        distance(record, events[j]) <= kFarthestClickDrag) {
      out.push_back(withWord(std::move(record), leftClick));
      consumed[j] = true;
    } else {
      out.push_back(std::move(record));
    }
  }
  return out;
}

EventNormalizationService::Events EventNormalizationService::groupMultipleClicks(Events events) {
  const std::size_t n = events.size();
  Events out;
  out.reserve(n + n / 8);
  std::vector<std::size_t> clicks;
  std::size_t j = 0;
  while (j < n) {
    TrackedEventData& first = events[j];
    if (!is(first, leftClick)) {
      out.push_back(std::move(first));
      ++j;
      continue;
    }
    clicks.assign(1, j);
    const TrackedEventData* previous = &first;
    bool abandoned = false;
    for (std::size_t r = j + 1; r < n; ++r) {
      const TrackedEventData& record = events[r];
      if (subtractSaturating(record.t, first.t) > kClickRunWindowMs) break;
      if (!isWorded(record) || isPauseMarker(record)) continue;
      if (is(record, leftClick) && distance(*previous, record) <= kFarthestClickStep) {
        clicks.push_back(r);
        previous = &record;
        continue;
      }
      abandoned = true;
      break;
    }
    if (abandoned || clicks.size() < 2) {
      // The records examined after it stay in place for the next candidate.
      out.push_back(std::move(first));
      ++j;
      continue;
    }
    const auto count = static_cast<std::int64_t>(clicks.size());
    const TrackedEventData& last = events[clicks.back()];
    TrackedEventData end = withClickCount(last, multipleClickEnd, count);
    end.t = addSaturating(last.t, kClickRunEndOffsetMs);
    out.push_back(withClickCount(first, multipleClickStart, count));
    for (std::size_t r = clicks.front(); r <= clicks.back(); ++r)
      out.push_back(std::move(events[r]));
    out.push_back(std::move(end));
    j = clicks.back() + 1;
  }
  sortByTime(out, multipleClickEnd);
  return out;
}

}  // namespace quendix
