// Speed of a full recording's worth of interaction events: 400,000 records,
// the tracker's cap. Each figure comes with a reference measured in the same
// run, so the ratio, not the absolute time, is what to compare across
// machines:
//  - appending through the tracker's queue vs. pushing the same records into
//    a plain vector;
//  - encoding the events file vs. serialising an already built JSON value of
//    the same records (the cost of building the value on top of the dump);
//  - decoding the file back.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "events/EventJson.h"
#include "events/EventTracker.h"
#include "logging/Logger.h"
#include "logging/ScopedLogger.h"

namespace quendix {
namespace {

constexpr std::int64_t kRecords = EventTracker::maxBufferedEvents;

// A quiet logger for the run: no file, console into memory.
class QuietLog {
 public:
  QuietLog() : logger_(environment()), scoped_(logger_) {}

 private:
  Logger::Environment environment() {
    Logger::Environment env;
    env.dataFolder = [] { return std::optional<std::filesystem::path>(); };
    env.console = &sink_;
    return env;
  }
  std::ostringstream sink_;
  Logger logger_;
  ScopedLogger scoped_;
};

// A recording's mix: mostly cursor positions, a click or a key every tenth
// record, each with the application's name.
std::vector<TrackedEventData> recordingOf(std::int64_t count) {
  std::vector<TrackedEventData> out;
  out.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    TrackedEventData r;
    r.x = 100 + i % 1700;
    r.y = 50 + (i * 7) % 1000;
    r.t = 16 * i + 1;
    if (i % 10 == 0) {
      r.e = (i % 20 == 0) ? "left_click" : "text_input";
      r.c = EventContext{};
      r.c->appName = "Editor";
      if (i % 20 != 0) r.c->typedText = "•";
    } else {
      r.m = true;
    }
    out.push_back(std::move(r));
  }
  return out;
}

void BM_AppendThroughTracker(benchmark::State& state) {
  QuietLog quiet;
  auto tracker = EventTracker::create();
  for (auto _ : state) {
    state.PauseTiming();
    tracker->startListening({0, 0, 1920, 1080}, {0, 0, 1920, 1080}, std::nullopt);
    state.ResumeTiming();
    for (std::int64_t i = 1; i <= kRecords; ++i) {
      tracker->enqueueEvent(i % 1700, i % 1000, 16 * i,
                            i % 10 == 0 ? EventType::leftClick : EventType::none);
    }
    benchmark::DoNotOptimize(tracker->eventCount());  // waits for every append
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendThroughTracker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AppendReferencePlainVector(benchmark::State& state) {
  std::vector<TrackedEventData> buffer;
  for (auto _ : state) {
    buffer.clear();
    for (std::int64_t i = 1; i <= kRecords; ++i) {
      TrackedEventData r;
      r.x = i % 1700;
      r.y = i % 1000;
      r.t = 16 * i;
      if (i % 10 == 0) {
        r.e = "left_click";
        r.c = EventContext{};
        r.c->appName = "Editor";
      } else {
        r.m = true;
      }
      buffer.push_back(std::move(r));
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendReferencePlainVector)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeEventsFile(benchmark::State& state) {
  const auto records = recordingOf(kRecords);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = events::encodeEvents(records);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["file_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_EncodeEventsFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeReferenceDumpOnly(benchmark::State& state) {
  const json::Json value = json::Json::parse(events::encodeEvents(recordingOf(kRecords)));
  for (auto _ : state) {
    std::string text = value.dump();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_EncodeReferenceDumpOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeEventsFile(benchmark::State& state) {
  const std::string text = events::encodeEvents(recordingOf(kRecords));
  for (auto _ : state) {
    auto decoded = events::decodeEvents(text);
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DecodeEventsFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quendix
