#pragma once

#include <vector>

namespace quendix {

// A block of audio as 32-bit float samples, channels interleaved. The
// payload of an audio sample buffer.
struct AudioPcmBuffer {
  int sampleRate = 48000;
  int channelCount = 2;
  std::vector<float> interleaved;

  int frameCount() const {
    return channelCount > 0 ? static_cast<int>(interleaved.size()) / channelCount : 0;
  }
};

}  // namespace quendix
