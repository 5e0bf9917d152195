#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events/TrackedEventData.h"
#include "events/normalization/MaskingRandom.h"

namespace quendix::test {

using Events = std::vector<TrackedEventData>;

// A worded record.
inline TrackedEventData act(const std::string& word, std::int64_t t, std::int64_t x = 0,
                            std::int64_t y = 0) {
  return TrackedEventData{.x = x, .y = y, .t = t, .e = word};
}

// A cursor sample as the handlers report it.
inline TrackedEventData sample(std::int64_t t, std::int64_t x = 0, std::int64_t y = 0) {
  return TrackedEventData{.x = x, .y = y, .t = t, .m = true};
}

// A word-less record that is not a cursor sample (a rest sample).
inline TrackedEventData bare(std::int64_t t, std::int64_t x = 0, std::int64_t y = 0) {
  return TrackedEventData{.x = x, .y = y, .t = t};
}

// One key press.
inline TrackedEventData key(const std::string& text, std::int64_t t) {
  return TrackedEventData{.t = t, .e = "text_input", .c = EventContext{.typedText = text}};
}

// One scroll step.
inline TrackedEventData step(const std::string& orientation, std::int64_t distance, std::int64_t t,
                             std::optional<std::string> app = std::nullopt) {
  return TrackedEventData{
      .t = t,
      .e = "scroll",
      .c = EventContext{
          .appName = app, .scrollOrientation = orientation, .scrollDistance = distance}};
}

inline TrackedEventData pauseStart(std::int64_t t, std::optional<std::string> type = std::nullopt) {
  TrackedEventData r = act("pause_start", t);
  r.pauseType = std::move(type);
  return r;
}

// "word@t" for worded records, "~@t" for cursor samples, ".@t" for other
// word-less records: a list at a glance, for tables of cases.
inline std::string describe(const TrackedEventData& r) {
  const std::string word = r.e ? *r.e : (r.m && *r.m ? "~" : ".");
  return word + "@" + std::to_string(r.t);
}
inline std::vector<std::string> describe(const Events& events) {
  std::vector<std::string> out;
  for (const auto& r : events) out.push_back(describe(r));
  return out;
}

inline std::vector<std::int64_t> times(const Events& events) {
  std::vector<std::int64_t> out;
  for (const auto& r : events) out.push_back(r.t);
  return out;
}

inline std::optional<std::string> textOf(const TrackedEventData& r) {
  if (!r.c) return std::nullopt;
  return r.c->typedText;
}

// Random choices from a script: each call takes the next value modulo the
// bound; all zeros leave the shuffle in place, so the first maskable
// characters are the ones masked.
class ScriptedRandom final : public MaskingRandom {
 public:
  explicit ScriptedRandom(std::vector<std::size_t> script = {}) : script_(std::move(script)) {}
  std::size_t nextBelow(std::size_t upperBound) override {
    ++calls;
    if (script_.empty()) return 0;
    const std::size_t value = script_[next_++ % script_.size()];
    return value % upperBound;
  }
  std::size_t calls = 0;

 private:
  std::vector<std::size_t> script_;
  std::size_t next_ = 0;
};

}  // namespace quendix::test
