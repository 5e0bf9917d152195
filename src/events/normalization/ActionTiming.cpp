// Passes 6 to 8 of the normalisation: rest samples, action timing and pause
// classification.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events/normalization/EventNormalizationService.h"
#include "events/normalization/EventWords.h"
#include "events/normalization/InPlacePasses.h"

namespace quendix {

using namespace event_words;

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& words, const TrackedEventData& record) {
  if (!record.e) return false;
  for (std::string_view word : words) {
    if (*record.e == word) return true;
  }
  return false;
}

template <std::size_t N>
std::optional<std::int64_t> offsetOf(
    const std::array<std::pair<std::string_view, std::int64_t>, N>& table,
    const TrackedEventData& record) {
  if (!record.e) return std::nullopt;
  for (const auto& [word, offset] : table) {
    if (*record.e == word) return offset;
  }
  return std::nullopt;
}

}  // namespace

namespace normalization {

void insertRestSamples(Events& events) {
  const std::size_t n = events.size();
  std::vector<Rewrite> plan(n);
  Events added;
  for (std::size_t i = 0; i < n; ++i) {
    const TrackedEventData& record = events[i];
    if (!contains(EventNormalizationService::actionEndWords, record)) continue;
    if (i + 1 < n && is(events[i + 1], pauseStart)) continue;
    TrackedEventData rest = record;
    rest.e.reset();
    rest.c.reset();
    rest.t = addSaturating(record.t, 1);
    added.push_back(std::move(rest));
    plan[i].after = 1;
  }
  applyRewrite(events, plan, std::move(added));
}

void adjustActionTiming(Events& events) {
  const std::size_t n = events.size();
  // Records before c are done; those after it may already have been moved
  // by an earlier action's tail.
  for (std::size_t c = 0; c < n; ++c) {
    std::int64_t a = events[c].t;

    if (const auto lead = offsetOf(EventNormalizationService::actionStartLeads, events[c])) {
      a = addSaturating(events[c].t, *lead);
      // The records just before the start, down to its new time, move back
      // with it; the one right before it stays at least 1 ms before it.
      for (std::size_t k = c; k-- > 0;) {
        TrackedEventData& written = events[k];
        if (written.t < a) break;
        const std::int64_t moved = addSaturating(written.t, *lead);
        written.t = (k + 1 == c && moved >= a) ? addSaturating(a, -1) : moved;
      }
    } else if (const auto tail = offsetOf(EventNormalizationService::actionEndTails, events[c])) {
      a = addSaturating(a, *tail);
      // A pause that now starts inside the tail starts right after it;
      // otherwise the samples inside the tail (the rest sample first) are
      // placed 1 ms apart right after it.
      if (c + 1 < n && is(events[c + 1], pauseStart) && events[c + 1].t <= a) {
        events[c + 1].t = addSaturating(a, 1);
      }
      std::int64_t k = 1;
      for (std::size_t r = c + 1; r < n && !isWorded(events[r]) && events[r].t <= a; ++r, ++k) {
        events[r].t = addSaturating(a, k);
      }
    }
    events[c].t = a;
  }

  // Strictly increasing times; a negative first time becomes 0.
  std::int64_t last = -1;
  for (TrackedEventData& record : events) {
    if (record.t <= last) record.t = addSaturating(last, 1);
    last = record.t;
  }
}

void classifyPauses(Events& events) {
  const std::size_t n = events.size();
  if (n < 2) return;

  // The next pause marker after each position, and whether an action lies
  // after each position, so that every pause is classified in constant time.
  std::vector<std::size_t> nextPauseMarker(n + 1, n);
  std::vector<bool> actionFrom(n + 1, false);  // an action at or after a position
  for (std::size_t i = n; i-- > 0;) {
    nextPauseMarker[i] = isPauseMarker(events[i]) ? i : nextPauseMarker[i + 1];
    actionFrom[i] = actionFrom[i + 1] || isAction(events[i]);
  }

  bool actionBefore = false;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    TrackedEventData& record = events[k];
    const bool before = actionBefore;
    if (isAction(record)) actionBefore = true;
    if (!is(record, pauseStart)) continue;

    const std::size_t end = nextPauseMarker[k + 1];
    if (end == n || !is(events[end], pauseEnd)) continue;
    const bool after = actionFrom[end + 1];
    if (before || after) {
      record.pauseType = std::string(actionSequence);
      record.pauseContext = std::string(after ? "before" : "after");
    } else {
      record.pauseType = std::string(isolated);
    }
  }
}

}  // namespace normalization

}  // namespace quendix
