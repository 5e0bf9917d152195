// Speed of the pipeline from a recording's raw interaction events to its
// normalised events and segments, on synthetic sessions from 10,000 records
// up to a 60-minute one (about 400,000 cursor samples and 20,000 actions).
//
// What to read: the "per_record" counter (time per raw record) must stay
// flat as the session grows: a pass that rescans the list per event would
// show up as a cost per record growing with the length. Each size also
// measures a reference in the same run, a plain copy of the list, so the
// ratio of a pipeline's time to the copy's is what to compare across
// machines.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "HeapHighWater.h"
#include "events/normalization/EventNormalizationService.h"
#include "events/normalization/SegmentRawEventsService.h"

namespace quendix {
namespace {

using Events = std::vector<TrackedEventData>;

// Every pass builds a new list of up to 400,000 records (about 160 MB).
// glibc hands blocks that large straight to and from the kernel, so each
// pass would pay a first-touch page fault per 4 KiB, which on some machines
// and sandboxes costs more than the pass itself and hides what is measured.
// Freed memory is kept in the heap, and each benchmark runs its body once
// untimed before measuring, so measured iterations reuse warm pages as a
// long-running program does.
const bool kKeepFreedMemory = [] {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  return true;
}();

// A session's mix: bursts of cursor movement (about 20 samples every 5 to
// 13 ms) each ending in one action: clicks, double clicks, short and long
// drags, scroll runs, typing runs (text already masked), key commands,
// right clicks and idle pauses with the tracker's markers.
class SessionGenerator {
 public:
  Events make(std::size_t records) {
    Events out;
    out.reserve(records + 64);
    while (out.size() < records) {
      burst(out, 10 + rng_() % 21);
      action(out);
    }
    return out;
  }

 private:
  std::int64_t advance(std::int64_t lo, std::int64_t hi) {
    t_ += lo + static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(hi - lo + 1));
    return t_;
  }
  void move() {
    x_ = std::clamp<std::int64_t>(x_ + static_cast<std::int64_t>(rng_() % 21) - 10, 0, 1920);
    y_ = std::clamp<std::int64_t>(y_ + static_cast<std::int64_t>(rng_() % 21) - 10, 0, 1080);
  }
  void burst(Events& out, std::size_t samples) {
    for (std::size_t i = 0; i < samples; ++i) {
      move();
      out.push_back(TrackedEventData{.x = x_, .y = y_, .t = advance(5, 13), .m = true});
    }
  }
  TrackedEventData worded(const char* word, std::int64_t t, const char* app = "Editor") {
    TrackedEventData r{.x = x_, .y = y_, .t = t, .e = std::string(word)};
    r.c = EventContext{};
    r.c->appName = app;
    return r;
  }
  void action(Events& out) {
    const auto kind = rng_() % 20;
    if (kind < 7) {
      out.push_back(worded("left_click", advance(20, 60)));
    } else if (kind < 9) {
      out.push_back(worded("left_click", advance(20, 60)));
      burst(out, 3);
      out.push_back(worded("left_click", advance(60, 120)));
      burst(out, 5);
      // Anything within 3 s of a run's first click would break it up.
      out.push_back(worded("pause_start", advance(250, 300)));
      out.push_back(worded("pause_end", advance(3000, 3500)));
    } else if (kind < 11) {
      const bool shortDrag = kind == 9;
      out.push_back(worded("drag_start", advance(20, 60)));
      burst(out, shortDrag ? 5 : 40);
      out.push_back(worded("drag_end", advance(10, 20)));
    } else if (kind < 13) {
      const auto steps = 2 + rng_() % 7;
      for (std::uint64_t i = 0; i < steps; ++i) {
        TrackedEventData r = worded("scroll", advance(60, 160), "Browser");
        r.c->scrollOrientation = (rng_() % 4 == 0) ? "up" : "down";
        r.c->scrollDistance = 1 + static_cast<std::int64_t>(rng_() % 6);
        out.push_back(std::move(r));
      }
    } else if (kind < 16) {
      const auto keys = 3 + rng_() % 10;
      for (std::uint64_t i = 0; i < keys; ++i) {
        TrackedEventData r = worded("text_input", advance(70, 200), "Notes");
        r.c->typedText = (i % 4 == 1) ? "*" : std::string(1, static_cast<char>('a' + rng_() % 26));
        out.push_back(std::move(r));
      }
    } else if (kind < 17) {
      TrackedEventData r = worded("text_input", advance(100, 300), "Notes");
      r.c->typedText = "[CMD+s]";
      out.push_back(std::move(r));
    } else if (kind < 18) {
      out.push_back(worded("right_click", advance(20, 60)));
    } else {
      out.push_back(worded("pause_start", advance(250, 300)));
      out.push_back(worded("pause_end", advance(300, 4000)));
    }
  }

  std::mt19937_64 rng_{42};
  std::int64_t t_ = 0;
  std::int64_t x_ = 960;
  std::int64_t y_ = 540;
};

// The session of the size asked for; only the latest one is kept, so the
// heap holds one session at a time.
const Events& sessionOf(std::size_t records) {
  static std::size_t size = 0;
  static Events session;
  if (size != records) {
    session = Events();
    session = SessionGenerator().make(records);
    size = records;
  }
  return session;
}

std::int64_t durationOf(const Events& events) {
  return events.back().t + 1'000;
}

NormalizationEnvironment quietEnvironment() {
  return NormalizationEnvironment{.metric = [](auto&&...) {}};
}

void reportPerRecord(benchmark::State& state, const Events& raw) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(raw.size()));
  state.counters["records"] = static_cast<double>(raw.size());
  state.counters["per_record"] = benchmark::Counter(
      static_cast<double>(raw.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Reference: one copy of the raw list, the least any pass costs.
void BM_CopyReference(benchmark::State& state) {
  const Events& raw = sessionOf(static_cast<std::size_t>(state.range(0)));
  const auto body = [&] {
    Events copy = raw;
    benchmark::DoNotOptimize(copy.data());
  };
  body();
  for (auto _ : state) body();
  reportPerRecord(state, raw);
}

// What the recording manager runs when a recording stops.
void BM_MaskTypedText(benchmark::State& state) {
  const Events& raw = sessionOf(static_cast<std::size_t>(state.range(0)));
  SystemMaskingRandom random;
  const auto body = [&] {
    Events masked = EventNormalizationService::maskTypedText(raw, random);
    benchmark::DoNotOptimize(masked.data());
  };
  body();
  for (auto _ : state) body();
  reportPerRecord(state, raw);
}

void BM_Normalize(benchmark::State& state) {
  const Events& raw = sessionOf(static_cast<std::size_t>(state.range(0)));
  const auto environment = quietEnvironment();
  const auto body = [&] {
    Events out = EventNormalizationService::normalize(raw, durationOf(raw), true, environment);
    benchmark::DoNotOptimize(out.data());
  };
  body();
  for (auto _ : state) body();
  reportPerRecord(state, raw);
}

// What the upload pipeline runs for the companion files: normalise, prepare
// and segment, with the time index on (range 1 = 1) or off.
void BM_NormalizeAndSegment(benchmark::State& state) {
  const Events& raw = sessionOf(static_cast<std::size_t>(state.range(0)));
  const bool indexed = state.range(1) != 0;
  const auto environment = quietEnvironment();
  std::size_t segments = 0;
  const auto body = [&] {
    Events normalized =
        EventNormalizationService::normalize(raw, durationOf(raw), true, environment);
    normalized = SegmentRawEventsService::prepareEventsForSegmentation(std::move(normalized)).first;
    const auto out = SegmentRawEventsService::segment(normalized, [indexed] { return indexed; });
    segments = out.size();
    benchmark::DoNotOptimize(out.data());
  };
  body();
  for (auto _ : state) body();
  reportPerRecord(state, raw);
  state.counters["segments"] = static_cast<double>(segments);
}

// Peak memory of what the upload pipeline runs, as a ratio to the raw
// list it starts from (the records and the text they own): "peak_ratio" 1
// means the work needed as much again as the recording's events.
void BM_NormalizeAndSegmentPeakMemory(benchmark::State& state) {
  const auto records = static_cast<std::size_t>(state.range(0));
  const std::size_t before = bench::heapBytesInUse();
  const Events raw = SessionGenerator().make(records);
  const std::size_t input = bench::heapBytesInUse() - before;
  const auto environment = quietEnvironment();
  std::size_t peak = 0;
  for (auto _ : state) {
    bench::resetHeapHighWater();
    const std::size_t held = bench::heapBytesInUse();
    Events normalized =
        EventNormalizationService::normalize(raw, durationOf(raw), true, environment);
    normalized = SegmentRawEventsService::prepareEventsForSegmentation(std::move(normalized)).first;
    const auto out = SegmentRawEventsService::segment(normalized, [] { return true; });
    benchmark::DoNotOptimize(out.data());
    peak = bench::heapHighWater() - held;
  }
  state.counters["input_MB"] = static_cast<double>(input) / 1e6;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_ratio"] = static_cast<double>(peak) / static_cast<double>(input);
}
BENCHMARK(BM_NormalizeAndSegmentPeakMemory)
    ->Arg(400'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A dense burst read back from a kept file: clicks at one time and place
// followed by a key press at the same time, so no click starts a run. The
// "per_click" counter must stay flat as the burst grows: judging each click
// by rescanning its 3 s window would grow with the burst.
void BM_GroupDenseClicks(benchmark::State& state) {
  const auto clicks = static_cast<std::size_t>(state.range(0));
  Events burst(clicks, TrackedEventData{.x = 500, .y = 500, .t = 1'000, .e = "left_click"});
  burst.push_back(TrackedEventData{.t = 1'000, .e = "text_input"});
  // The copy the pass takes is made outside the timing: only the pass counts.
  for (auto _ : state) {
    state.PauseTiming();
    Events copy = burst;
    state.ResumeTiming();
    Events out = EventNormalizationService::groupMultipleClicks(std::move(copy));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["per_click"] = benchmark::Counter(
      static_cast<double>(clicks),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GroupDenseClicks)
    ->Arg(1'000)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

constexpr std::int64_t kSizes[] = {10'000, 50'000, 100'000, 200'000, 420'000};

void sizes(benchmark::internal::Benchmark* b) {
  for (auto n : kSizes) b->Arg(n);
}
void sizesAndIndexing(benchmark::internal::Benchmark* b) {
  for (auto n : kSizes) {
    b->Args({n, 1});
    b->Args({n, 0});
  }
}

BENCHMARK(BM_CopyReference)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskTypedText)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Normalize)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeAndSegment)->Apply(sizesAndIndexing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quendix
