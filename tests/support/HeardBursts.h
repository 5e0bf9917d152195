#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "support/ToneFlashStimulus.h"

namespace quendix::test {

// Mono sound in stamped chunks (host times from a live capture, or a file's
// own times), searched for the tone bursts of a ToneFlashStimulus: where each
// starts and which burst it is by its pitch. Chunks may be added from any
// thread.
class HeardBursts {
 public:
  // `bursts`: how many the stimulus plays (the pitches to tell apart).
  explicit HeardBursts(int bursts) : bursts_(bursts) {}

  void add(double time, double rate, const std::int16_t* samples, std::size_t frames,
           std::size_t channels) {
    std::lock_guard lock(mutex_);
    Chunk chunk{time, rate, {}};
    chunk.samples.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) chunk.samples.push_back(samples[i * channels]);
    chunks_.push_back(std::move(chunk));
  }

  // The time of the first loud sample between `from` and `to`, with the
  // number of the burst whose pitch is strongest over the 80 ms that follow
  // (a whole-burst measure, so that a dropout in the tone cannot change it).
  struct Onset {
    double time;
    int number;
  };
  // A loud sample counts only after a quiet stretch: a window that opens
  // inside a burst (its source's own time of it was late) finds the next
  // burst's start, not a point in the middle of this one.
  std::optional<Onset> onsetBetween(double from, double to) const {
    std::lock_guard lock(mutex_);
    std::optional<double> lastLoud;
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      const Chunk& chunk = chunks_[c];
      for (std::size_t i = 0; i < chunk.samples.size(); ++i) {
        if (std::abs(chunk.samples[i]) < 2000) continue;
        const double t = chunk.time + double(i) / chunk.rate;
        const bool afterQuiet = !lastLoud || t - *lastLoud > kQuietBefore;
        lastLoud = t;
        if (t < from || t > to || !afterQuiet) continue;
        return Onset{t, strongestBurstFrom(c, i)};
      }
    }
    return std::nullopt;
  }

 private:
  // Longer than a half period of any burst's tone.
  static constexpr double kQuietBefore = 0.02;
  struct Chunk {
    double time;
    double rate;
    std::vector<std::int16_t> samples;
  };

  int strongestBurstFrom(std::size_t chunk, std::size_t index) const {
    const double rate = chunks_[chunk].rate;
    std::vector<double> tone;
    const auto span = static_cast<std::size_t>(0.08 * rate);
    for (std::size_t c = chunk; c < chunks_.size() && tone.size() < span; ++c, index = 0) {
      for (std::size_t i = index; i < chunks_[c].samples.size() && tone.size() < span; ++i) {
        tone.push_back(chunks_[c].samples[i]);
      }
    }
    int best = -1;
    double bestPower = 0;
    for (int number = 0; number < bursts_ + 1; ++number) {
      // Goertzel: the power of one frequency.
      const double w = 2 * M_PI * ToneFlashStimulus::frequencyOf(number) / rate;
      double s1 = 0, s2 = 0;
      for (double x : tone) {
        const double s0 = x + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
      }
      const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
      if (power > bestPower) {
        bestPower = power;
        best = number;
      }
    }
    return best;
  }

  const int bursts_;
  mutable std::mutex mutex_;
  std::vector<Chunk> chunks_;
};

}  // namespace quendix::test
