// Cost of the capture callback's write path: one 10 ms slice (480 stereo
// frames) handed to both AAC files, as the callback does it, against the
// floor of any copying hand-off, two memcpy calls of the same bytes into
// preallocated buffers. Both are measured in the same run, in rounds that
// alternate (ours, reference, ours, ...), so the ratio is what to compare
// across machines.
//
// Each round opens a fresh pair of FFmpeg writers (not timed), pushes one
// second of audio through `AudioFileManager::writeAsync` (timed), and closes
// the pair (not timed): the encoder threads run meanwhile, as they do while
// recording, and the push must never wait for them.
//
// Counters:
//   slices_per_s          slices written per second on the callback path
//   ratio_min/median/max  ours / reference per round
//   dropped               slices refused for a full queue (expected 0)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture/audio/AudioFileManager.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"
#include "logging/ScopedLogger.h"
#include "platform/audio/linux/FfmpegAacFileWriter.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingState.h"

namespace quendix {
namespace {

constexpr std::uint32_t kFrames = 480;
constexpr std::uint32_t kChannels = 2;
constexpr std::size_t kSliceBytes = kFrames * kChannels * 2;
constexpr int kSlicesPerRound = 100;  // one second
constexpr int kRounds = 9;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_CallbackWritePath(benchmark::State& state) {
  std::ostringstream console;
  Logger::Environment environment;
  environment.dataFolder = [] { return std::optional<std::filesystem::path>(); };
  environment.console = &console;
  Logger logger(environment);
  ScopedLogger scoped(logger);
  const auto folder = std::filesystem::temp_directory_path() / "quendix-audio-bench";
  std::filesystem::create_directories(folder);
  auto defaults = UserDefaults::inMemory();
  defaults->set(std::string(RecordingState::kRecordingIdKey), DefaultsValue(std::string("bench")));
  const ProcExecutableLookup processes;
  TempFileManager tempFiles(folder, nullptr, processes);
  FfmpegAacFileWriterFactory writers;

  std::vector<std::int16_t> slice(kFrames * kChannels);
  for (std::size_t i = 0; i < slice.size(); ++i) {
    slice[i] = static_cast<std::int16_t>(8000 * std::sin(double(i) / 7));
  }
  std::vector<std::uint8_t> sinkA(kSliceBytes * kSlicesPerRound);
  std::vector<std::uint8_t> sinkB(sinkA.size());

  std::vector<double> ratios;
  double oursTotal = 0;
  int dropped = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      AudioFileManager files("bench", writers, *defaults, tempFiles);
      files.createDualAudioFiles("audio", AudioStreamFormat::packedInt16(48000, kChannels));
      const auto start = Clock::now();
      for (int i = 0; i < kSlicesPerRound; ++i) {
        if (files.writeAsync(kFrames, slice.data(), kSliceBytes) != 0) ++dropped;
      }
      const double ours = seconds(Clock::now() - start);
      files.deleteFiles();

      const auto referenceStart = Clock::now();
      for (int i = 0; i < kSlicesPerRound; ++i) {
        std::memcpy(sinkA.data() + i * kSliceBytes, slice.data(), kSliceBytes);
        std::memcpy(sinkB.data() + i * kSliceBytes, slice.data(), kSliceBytes);
        benchmark::ClobberMemory();
      }
      const double reference = seconds(Clock::now() - referenceStart);
      oursTotal += ours;
      ratios.push_back(ours / std::max(reference, 1e-9));
    }
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["slices_per_s"] = double(ratios.size()) * kSlicesPerRound / oursTotal;
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_max"] = ratios.back();
  state.counters["dropped"] = dropped;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CallbackWritePath)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quendix
