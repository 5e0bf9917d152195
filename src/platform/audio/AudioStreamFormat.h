#pragma once

#include <cstdint>

namespace quendix {

// A stream format: what a device delivers, what the input unit hands to its
// callback, what an audio file is fed with. Rates in Hz; the rest counts.
struct AudioStreamFormat {
  // The format id of linear PCM, the four characters "lpcm".
  static constexpr std::uint32_t kLinearPCM = 0x6C70636D;
  // Format flag bits.
  static constexpr std::uint32_t kFlagIsFloat = 1;
  static constexpr std::uint32_t kFlagIsSignedInteger = 4;
  static constexpr std::uint32_t kFlagIsPacked = 8;

  double sampleRate = 0;
  std::uint32_t formatID = 0;
  std::uint32_t formatFlags = 0;
  std::uint32_t bytesPerPacket = 0;
  std::uint32_t framesPerPacket = 0;
  std::uint32_t bytesPerFrame = 0;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;
  std::uint32_t reserved = 0;

  // Interleaved signed 16-bit samples, packed: the one format the capture
  // path writes.
  static AudioStreamFormat packedInt16(double sampleRate, std::uint32_t channels) {
    return {sampleRate, kLinearPCM, kFlagIsSignedInteger | kFlagIsPacked, 2 * channels, 1,
            2 * channels, channels, 16, 0};
  }

  bool operator==(const AudioStreamFormat&) const = default;
};

}  // namespace quendix
