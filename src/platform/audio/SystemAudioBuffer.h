#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quendix {

// One buffer of the sound the system plays, as the capture stream's audio
// output hands it over: interleaved signed 16-bit samples with their format,
// stamped on one clock (host time, nanoseconds). Cheap to copy: copies share
// the samples.
struct SystemAudioBuffer {
  using Time = std::chrono::nanoseconds;

  std::shared_ptr<const std::vector<std::int16_t>> samples;
  // The format; no rate means the buffer came without a format description.
  double sampleRate = 0;
  std::uint32_t channels = 0;
  Time presentationTime{0};
  bool dataReady = true;

  bool hasFormat() const { return sampleRate > 0 && channels > 0; }
  std::uint64_t frames() const { return samples && channels ? samples->size() / channels : 0; }
  Time duration() const {
    return sampleRate > 0 ? Time(static_cast<std::int64_t>(double(frames()) * 1e9 / sampleRate)) : Time{0};
  }
};

}  // namespace quendix
