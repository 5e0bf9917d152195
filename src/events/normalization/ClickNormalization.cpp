// Passes 2 and 3 of the normalisation: short drags and click runs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "events/normalization/EventNormalizationService.h"
#include "events/normalization/EventWords.h"
#include "events/normalization/InPlacePasses.h"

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

TrackedEventData withClickCount(TrackedEventData record, std::string_view word,
                                std::int64_t clicks) {
  record.e = std::string(word);
  EventContext context = record.c.value_or(EventContext{});
  context.numberOfClicks = clicks;
  record.c = std::move(context);
  return record;
}

}  // namespace

namespace normalization {

void collapseShortDrags(Events& events) {
  const std::size_t n = events.size();
  std::vector<Rewrite> plan(n);
  // The first "drag_end" after the record at hand; only ever moves forward.
  std::size_t nextDragEnd = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!plan[i].keep || !is(events[i], dragStart)) continue;
    if (nextDragEnd <= i) nextDragEnd = i + 1;
    while (nextDragEnd < n && !is(events[nextDragEnd], dragEnd)) ++nextDragEnd;
    const std::size_t j = nextDragEnd;
    if (j < n && subtractSaturating(events[j].t, events[i].t) <= kLongestClickDragMs &&
        distance(events[i], events[j]) <= kFarthestClickDrag) {
      events[i].e = std::string(leftClick);
      plan[j].keep = false;
    }
  }
  applyRewrite(events, plan, {});
}

// A run is judged from its first click: the clicks that follow it, each
// near the one before, with only word-less records and pause markers
// between, until a record lies past the window (the run stands when it has
// two clicks by then) or another action comes first (no run). Linking two
// clicks does not depend on where the run began, so every click's verdict
// follows from three facts gathered in one backward sweep: whether the next
// action is a linked click, where the linked chain is broken, and where the
// window closes. The forward sweep then passes over each record a fixed
// number of times, however dense the clicks.
void groupMultipleClicks(Events& events) {
  const std::size_t n = events.size();

  // Per left click, from the back: whether a run starts there, and the
  // first record past its window (n: none).
  struct Verdict {
    std::size_t index;
    std::size_t windowEnd;
    bool startsRun;
  };
  std::vector<Verdict> verdicts;
  // The records after i whose time exceeds every time between i and them,
  // nearest last: the first record past any threshold is one of these, and
  // their times fall towards the back, so it is found by binary search.
  std::vector<std::size_t> risers;
  std::size_t nextAction = n;  // the first action after i
  std::size_t chainBreak = n;  // for a click at nextAction: where its linked chain is broken
  for (std::size_t i = n; i-- > 0;) {
    const TrackedEventData& record = events[i];
    if (is(record, leftClick)) {
      const std::int64_t last = addSaturating(record.t, kClickRunWindowMs);
      const auto past = std::partition_point(risers.begin(), risers.end(),
                                             [&](std::size_t r) { return events[r].t > last; });
      const std::size_t windowEnd = past == risers.begin() ? n : *(past - 1);
      const bool linked = nextAction < n && is(events[nextAction], leftClick) &&
                          distance(record, events[nextAction]) <= kFarthestClickStep;
      const std::size_t brokenAt = linked ? chainBreak : nextAction;
      verdicts.push_back({i, windowEnd, windowEnd <= brokenAt && linked && nextAction < windowEnd});
      chainBreak = brokenAt;
    }
    if (isAction(events[i])) nextAction = i;
    while (!risers.empty() && events[risers.back()].t <= record.t) risers.pop_back();
    risers.push_back(i);
  }
  std::vector<std::size_t>().swap(risers);

  std::vector<Rewrite> plan(n);
  Events added;
  auto verdict = verdicts.rbegin();
  std::size_t j = 0;
  while (j < n) {
    if (verdict == verdicts.rend() || verdict->index != j || !verdict->startsRun) {
      if (verdict != verdicts.rend() && verdict->index == j) ++verdict;
      ++j;
      continue;
    }
    // Every action before the window's end belongs to the run.
    std::size_t lastClick = j;
    for (std::size_t r = j + 1; r < verdict->windowEnd; ++r) {
      if (isAction(events[r])) lastClick = r;
    }
    std::int64_t count = 0;
    for (std::size_t r = j; r <= lastClick; ++r) count += is(events[r], leftClick) ? 1 : 0;
    const TrackedEventData& last = events[lastClick];
    added.push_back(withClickCount(events[j], multipleClickStart, count));
    plan[j].before = 1;
    TrackedEventData end = withClickCount(last, multipleClickEnd, count);
    end.t = addSaturating(last.t, kClickRunEndOffsetMs);
    added.push_back(std::move(end));
    plan[lastClick].after = 1;
    while (verdict != verdicts.rend() && verdict->index <= lastClick) ++verdict;
    j = lastClick + 1;
  }
  applyRewrite(events, plan, std::move(added));
  EventNormalizationService::sortByTime(events, multipleClickEnd);
}

}  // namespace normalization

}  // namespace quendix
