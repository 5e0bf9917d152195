// Pass 4 of the normalisation: scroll runs and the dissolving of incidental
// scroll spans.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "events/normalization/EventNormalizationService.h"
#include "events/normalization/EventWords.h"
#include "events/normalization/InPlacePasses.h"

namespace quendix {

using namespace event_words;

namespace {

// A direction counts in a scroll span only above this total: a few wheel
// ticks while reaching for something else are not a scroll action.
constexpr std::int64_t kLeastCountedScroll = 5;
// Spans shorter than this are never scroll actions.
constexpr std::int64_t kShortestScrollSpanMs = 500;
// A span this close before the next action, or this close after the
// previous one, is taken as part of that action (the wheel touched while
// clicking) and dissolved.
constexpr std::int64_t kQuietAfterScrollMs = 300;
constexpr std::int64_t kQuietBeforeScrollMs = 200;

// Per-direction totals of one run, in the order "up", "down", "left",
// "right", then other directions in order of first appearance.
class DirectionTotals {
 public:
  DirectionTotals() : totals_{{"up", 0}, {"down", 0}, {"left", 0}, {"right", 0}} {}

  void add(const TrackedEventData& step) {
    if (!step.c || !step.c->scrollOrientation || !step.c->scrollDistance) return;
    const std::string& direction = *step.c->scrollOrientation;
    for (auto& [word, total] : totals_) {
      if (word == direction) {
        total = addSaturating(total, *step.c->scrollDistance);
        return;
      }
    }
    totals_.emplace_back(direction, *step.c->scrollDistance);
  }

  std::vector<ScrollContextItem> countedItems() const {
    std::vector<ScrollContextItem> items;
    for (const auto& [word, total] : totals_) {
      if (total >= kLeastCountedScroll) items.push_back({word, total});
    }
    return items;
  }

 private:
  std::vector<std::pair<std::string, std::int64_t>> totals_;
};

void dropWordAndContext(TrackedEventData& record) {
  record.e.reset();
  record.c.reset();
}

// Only the position and time of the source: the merged records carry
// nothing else of the steps they replace.
TrackedEventData bareRecord(const TrackedEventData& source, std::string_view word) {
  TrackedEventData record;
  record.x = source.x;
  record.y = source.y;
  record.t = source.t;
  record.e = std::string(word);
  return record;
}

}  // namespace

namespace normalization {

void mergeScrolls(Events& events) {
  const std::size_t n = events.size();
  std::vector<Rewrite> plan(n);
  Events added;
  std::size_t p = 0;
  while (p < n) {
    if (!is(events[p], scroll)) {
      ++p;
      continue;
    }
    DirectionTotals totals;
    totals.add(events[p]);
    const std::size_t first = p;
    std::size_t last = p;
    std::size_t end = p + 1;  // one past the run's last record, held ones included
    for (; end < n; ++end) {
      const TrackedEventData& record = events[end];
      if (is(record, scroll)) {
        totals.add(record);
        last = end;
      } else if (isPauseMarker(record) || (!isWorded(record) && record.t >= 0)) {
        // Held: kept between the merged records.
      } else {
        break;
      }
    }

    std::vector<ScrollContextItem> items = totals.countedItems();
    if (!items.empty()) {
      // The steps give way to a start in the first one's place and an end
      // after the run's last record.
      added.push_back(bareRecord(events[first], scrollStart));
      TrackedEventData closing = bareRecord(events[last], scrollEnd);
      EventContext context;
      if (events[last].c) context.appName = events[last].c->appName;
      context.scrollContext = std::move(items);
      closing.c = std::move(context);
      added.push_back(std::move(closing));
      plan[first].before = 1;
      for (std::size_t q = first; q < end; ++q) {
        if (is(events[q], scroll)) plan[q].keep = false;
      }
      plan[end - 1].after = 1;
    } else {
      for (std::size_t q = first; q < end; ++q) {
        if (is(events[q], scroll)) dropWordAndContext(events[q]);
      }
    }
    p = end;
  }
  applyRewrite(events, plan, std::move(added));
  // Held records after a run's last step were written before its
  // "scroll_end" although they are later: the sort puts them behind it.
  EventNormalizationService::sortByTime(events);
  dissolveIncidentalScrolls(events);
}

void dissolveIncidentalScrolls(Events& events) {
  const std::size_t n = events.size();
  if (n < 2) return;

  // Lookups built once so that every span is judged in constant time:
  // the next "scroll_end" at or after a position, the next worded record at
  // or after a position, and the number of pause markers before a position.
  std::vector<std::size_t> nextScrollEnd(n + 1, n);
  std::vector<std::size_t> nextWorded(n + 1, n);
  for (std::size_t i = n; i-- > 0;) {
    nextScrollEnd[i] = is(events[i], scrollEnd) ? i : nextScrollEnd[i + 1];
    nextWorded[i] = isWorded(events[i]) ? i : nextWorded[i + 1];
  }
  std::vector<std::size_t> pausesBefore(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    pausesBefore[i + 1] = pausesBefore[i] + (isPauseMarker(events[i]) ? 1 : 0);
  }

  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::size_t previousWorded = n;  // the nearest worded record before i; n: none
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const std::size_t before = previousWorded;
    if (isWorded(events[i])) previousWorded = i;
    if (!is(events[i], scrollStart)) continue;
    const std::size_t j = nextScrollEnd[i + 1];
    if (j == n) continue;

    const TrackedEventData& start = events[i];
    const TrackedEventData& end = events[j];
    bool dissolve = subtractSaturating(end.t, start.t) < kShortestScrollSpanMs;
    if (!dissolve && pausesBefore[j] == pausesBefore[i + 1]) {
      const std::size_t after = nextWorded[j + 1];
      const bool closeAfter = after < n && !isPauseMarker(events[after]) &&
                              subtractSaturating(events[after].t, end.t) < kQuietAfterScrollMs;
      const bool closeBefore = before < n && !isPauseMarker(events[before]) &&
                               subtractSaturating(start.t, events[before].t) < kQuietBeforeScrollMs;
      dissolve = closeAfter || closeBefore;
    }
    if (dissolve) spans.emplace_back(i, j);
  }
  if (spans.empty()) return;

  // Inner records of dissolved spans lose their scroll context; spans may
  // overlap, so they are marked as ranges first and each record is changed
  // once.
  std::vector<int> insideDelta(n + 1, 0);
  for (const auto& [i, j] : spans) {
    insideDelta[i + 1] += 1;
    insideDelta[j] -= 1;
  }
  int inside = 0;
  for (std::size_t q = 0; q < n; ++q) {
    inside += insideDelta[q];
    TrackedEventData& record = events[q];
    if (inside > 0 && record.c && record.c->scrollContext) record.c->scrollContext.reset();
  }
  for (const auto& [i, j] : spans) {
    dropWordAndContext(events[i]);
    dropWordAndContext(events[j]);
  }
}

}  // namespace normalization

}  // namespace quendix
