#pragma once

// What the benchmarks that record share: min/median/max of rounds as
// counters, the distinct pictures of a recorded file and the frame slots
// its frame times leave empty.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quendix::bench {

struct Spread {
  double min = 0, median = 0, max = 0;
};

inline Spread spread(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {v.front(), median, v.back()};
}

inline void setSpread(benchmark::State& state, const std::string& name,
                      const std::vector<double>& v) {
  const Spread s = spread(v);
  state.counters[name + "_min"] = s.min;
  state.counters[name + "_med"] = s.median;
  state.counters[name + "_max"] = s.max;
}

inline double ratio(double ours, double theirs) {
  return theirs > 0 ? ours / theirs : 0;
}

// Frames whose picture differs from the one before, after decoding the file
// (a small grey thumbnail each, so that the encoder's small refinements of an
// unchanged picture do not count as new frames).
inline int distinctFrames(const std::filesystem::path& file) {
  constexpr int kW = 96, kH = 54;
  const std::string cmd = "ffmpeg -nostdin -v error -i '" + file.string() +
                          "' -map 0:v:0 -vf scale=" + std::to_string(kW) + ":" +
                          std::to_string(kH) + ",format=gray -f rawvideo - 2>/dev/null";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) return 0;
  std::vector<std::uint8_t> previous, current(kW * kH);
  int distinct = 0;
  while (std::fread(current.data(), 1, current.size(), pipe) == current.size()) {
    double diff = 0;
    if (!previous.empty()) {
      for (std::size_t i = 0; i < current.size(); ++i) diff += std::abs(current[i] - previous[i]);
      diff /= static_cast<double>(current.size());
    }
    if (previous.empty() || diff > 0.5) ++distinct;
    previous = current;
  }
  ::pclose(pipe);
  return distinct;
}

// The presentation times of the file's first video stream, in order.
inline std::vector<double> videoFrameTimes(const std::filesystem::path& file) {
  const std::string cmd = "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time "
                          "-of csv=p=0 '" + file.string() + "' 2>/dev/null";
  std::vector<double> times;
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) return times;
  char line[128];
  while (std::fgets(line, sizeof line, pipe) != nullptr)
    if (line[0] != '\n' && line[0] != 'N') times.push_back(std::atof(line));
  ::pclose(pipe);
  std::sort(times.begin(), times.end());
  return times;
}

// The slots of a steady frame rate between a file's first and last frame,
// and those no frame was stored for: a gap of more than one and a half
// intervals between two frames misses every slot it spans but the last.
struct FrameSlots {
  int frames = 0;
  int missed = 0;
  double largestGap = 0;
  double missedShare() const { return frames + missed > 0 ? double(missed) / (frames + missed) : 0; }
};

inline FrameSlots frameSlots(const std::vector<double>& times, double interval) {
  FrameSlots slots;
  slots.frames = static_cast<int>(times.size());
  for (std::size_t i = 1; i < times.size(); ++i) {
    const double gap = times[i] - times[i - 1];
    slots.largestGap = std::max(slots.largestGap, gap);
    if (gap > 1.5 * interval) slots.missed += static_cast<int>(std::lround(gap / interval)) - 1;
  }
  return slots;
}

}  // namespace quendix::bench
