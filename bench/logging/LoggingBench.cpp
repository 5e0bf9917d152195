// Speed of the log path and of the redaction, each beside a reference
// measured in the same run:
//  - redaction of a 5 MiB log against one ICU regex pass over the same text
//    (the floor of any one rule written as a regular expression);
//  - redaction of text that once made it slow or give up, against its
//    length: "Bearer " over and over, and one long value before a
//    credential; the complexity fit shows how time grows (linear: O(N));
//  - log calls from 8 threads against the same threads writing the same
//    lines to the console only, and end to end (calls plus the file queue
//    draining every record to disk).

#include <benchmark/benchmark.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "logging/LogRedaction.h"
#include "logging/Logger.h"
#include "logging/ScopedLogger.h"

namespace quendix {
namespace {

// A log of realistic lines, a few of them carrying credentials, up to 5 MiB.
const std::string& fiveMebibyteLog() {
  static const std::string log = [] {
    const std::vector<std::string> lines = {
        "[14/Nov/2023 - 22:13:20] \u2139\uFE0F INFO [RecordingManager.cpp:startRecording] - "
        "[RECORDING_MANAGER] Start requested for display 1 (1920x1080 at 60 fps)",
        "[14/Nov/2023 - 22:13:20] \U0001F4CA METRIC [RecordingSession.cpp:transition] - METRIC "
        "recording.state.transition=1.000 tags={from=countdown,to=recording}",
        "[14/Nov/2023 - 22:13:21] \U0001F50D DEBUG [HTTPClient.cpp:send] - Request headers: "
        "Authorization: Bearer 3f9a8c7d6e5b4a3928171615141312111009a8b7c6d5",
        "[14/Nov/2023 - 22:13:21] \u2139\uFE0F INFO [AuthService.cpp:refresh] - Response: "
        "{\"access_token\": \"abc.def.ghi\", \"refresh_token\": \"r-123\", \"expires_in\": 3600}",
        "[14/Nov/2023 - 22:13:22] \u26A0\uFE0F WARNING [StreamOutput.cpp:append] - "
        "[STREAM_OUTPUT] Back-pressure 12 ms with 3 pending buffers",
        "[14/Nov/2023 - 22:13:22] \u2139\uFE0F INFO [Uploader.cpp:part] - "
        "MainVideoLiveMultipart part 4 uploaded to https://storage.example/obj?X-Token=abc&n=4",
    };
    std::string text;
    std::size_t i = 0;
    while (text.size() < 5u * 1024u * 1024u) text += lines[i++ % lines.size()] + "\n";
    text.resize(5u * 1024u * 1024u);
    return text;
  }();
  return log;
}

void BM_Redaction5MiB(benchmark::State& state) {
  const std::string& log = fiveMebibyteLog();
  for (auto _ : state) benchmark::DoNotOptimize(redactSensitiveLogContent(log));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_Redaction5MiB)->Unit(benchmark::kMillisecond);

// Text of `size` bytes made of `unit` over and over.
std::string repeated(std::string_view unit, std::int64_t size) {
  std::string text;
  text.reserve(static_cast<std::size_t>(size) + unit.size());
  while (text.size() < static_cast<std::size_t>(size)) text += unit;
  return text;
}

void BM_RedactionRepeatedBearer(benchmark::State& state) {
  const std::string text = repeated("Bearer ", state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(redactSensitiveLogContent(text));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RedactionRepeatedBearer)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 4 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_RedactionLongQuotedValue(benchmark::State& state) {
  const std::string text = "access_token=\"" + repeated("v", state.range(0)) +
                           "\" refresh_token=qrt_TAIL {\"access_token\": \"qat_TAIL\"}\n";
  for (auto _ : state) benchmark::DoNotOptimize(redactSensitiveLogContent(text));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RedactionLongQuotedValue)
    ->RangeMultiplier(4)
    ->Range(16 << 10, 4 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Reference: one replace-all pass of a pattern that never matches.
void BM_Reference_OneRegexPass5MiB(benchmark::State& state) {
  const std::string& log = fiveMebibyteLog();
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("\\x{1}"), 0, where, status));
  for (auto _ : state) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(log);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    const icu::UnicodeString out = matcher->replaceAll("", status);
    std::string utf8;
    out.toUTF8String(utf8);
    benchmark::DoNotOptimize(utf8);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_Reference_OneRegexPass5MiB)->Unit(benchmark::kMillisecond);

// A console that discards what it is given (standard output would measure
// the terminal).
std::ostream& nullConsole() {
  static std::ostream null(nullptr);
  return null;
}

struct LoggerRig {
  std::filesystem::path folder;
  std::unique_ptr<Logger> logger;
  std::unique_ptr<ScopedLogger> scoped;

  LoggerRig() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quendix-bench-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    Logger::Environment env;
    env.dataFolder = [f = folder] { return std::optional(f); };
    env.console = &nullConsole();
    env.localeId = "en_US";
    env.timeZoneId = "UTC";
    logger = std::make_unique<Logger>(env);
    scoped = std::make_unique<ScopedLogger>(*logger);
  }
  ~LoggerRig() {
    scoped.reset();
    logger.reset();  // drains the queue
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

std::unique_ptr<LoggerRig> rig;

// Caller side: what a log call costs the thread that makes it. The records
// are drained after the timing, in the tear-down.
void BM_LogCalls(benchmark::State& state) {
  const std::string message = "[STREAM_OUTPUT] Appended frame with back-pressure 3 ms";
  for (auto _ : state) Logger::info(message);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogCalls)
    ->Setup([](const benchmark::State&) { rig = std::make_unique<LoggerRig>(); })
    ->Teardown([](const benchmark::State&) { rig.reset(); })
    ->Threads(8)
    ->Iterations(50'000)
    ->UseRealTime();

// Reference: the same lines, built the same way, written to the console only.
void BM_Reference_ConsoleOnly(benchmark::State& state) {
  static std::mutex consoleMutex;
  const std::string message = "[STREAM_OUTPUT] Appended frame with back-pressure 3 ms";
  for (auto _ : state) {
    std::string line = std::string(Logger::kInfoLevel) + " [LoggingBench.cpp:BM] - " + message;
    line.push_back('\n');
    std::lock_guard lock(consoleMutex);
    nullConsole().write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Reference_ConsoleOnly)->Threads(8)->Iterations(50'000)->UseRealTime();

// End to end: 8 threads log N lines each and the file queue writes them all
// to disk before the clock stops. 5,000 lines each stay under the trim
// threshold; 20,000 each pass it several times, so that run includes trims.
void BM_LogCallsUntilOnDisk(benchmark::State& state) {
  constexpr int kThreads = 8;
  const auto kLinesPerThread = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto local = std::make_unique<LoggerRig>();
    state.ResumeTiming();
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([kLinesPerThread] {
          for (int n = 0; n < kLinesPerThread; ++n) Logger::info("[STREAM_OUTPUT] Appended frame");
        });
      }
    }
    local->logger->flush();
    state.PauseTiming();
    local.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kThreads * kLinesPerThread);
}
BENCHMARK(BM_LogCallsUntilOnDisk)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quendix
