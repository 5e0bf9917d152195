#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quendix {

// What a video input of a writer encodes to: codec, size and compression.
// Filled by the engine's encoder settings; the writer backend maps each
// field onto its encoder (see the backend for the exact options).
struct VideoOutputSettings {
  enum class Codec { h264 };
  enum class EntropyMode { cabac, cavlc };

  // Compression properties; replaced as a whole by the engine.
  struct Compression {
    std::int64_t averageBitRate = 0;          // bits per second
    double maxKeyFrameIntervalDuration = 0;   // seconds; 0 = no limit by time
    int expectedSourceFrameRate = 0;          // frames per second; 0 = unknown
    int maxKeyFrameInterval = 0;              // frames; 0 = encoder default
    bool allowFrameReordering = true;         // B-frames allowed
    std::optional<EntropyMode> entropyMode;   // encoder default when absent
    std::optional<std::string> profileLevel;  // encoder default when absent
  };

  Codec codec = Codec::h264;
  int width = 0;   // pixels, even
  int height = 0;  // pixels, even
  Compression compression;
};

}  // namespace quendix
