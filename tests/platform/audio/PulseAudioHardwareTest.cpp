#include "platform/audio/linux/PulseAudioHardware.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quendix {
namespace {

// What the device manager is told of a source's own sample format.
TEST(PulseAudioHardwareTest, DescribesSampleSpecsAsStreamFormats) {
  struct Case {
    pa_sample_format_t format;
    std::uint32_t flags;
    std::uint32_t bits;
    std::uint32_t bytesPerFrame;  // for 2 channels
  };
  const Case cases[] = {
      {.format = PA_SAMPLE_S16LE, .flags = 12, .bits = 16, .bytesPerFrame = 4},
      {.format = PA_SAMPLE_FLOAT32LE, .flags = 9, .bits = 32, .bytesPerFrame = 8},
      {.format = PA_SAMPLE_S32LE, .flags = 12, .bits = 32, .bytesPerFrame = 8},
      {.format = PA_SAMPLE_S24LE, .flags = 12, .bits = 24, .bytesPerFrame = 6},
      {.format = PA_SAMPLE_S24_32LE, .flags = 4, .bits = 24, .bytesPerFrame = 8},
      {.format = PA_SAMPLE_U8, .flags = 8, .bits = 8, .bytesPerFrame = 2},
      {.format = PA_SAMPLE_S16BE, .flags = 14, .bits = 16, .bytesPerFrame = 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const auto format = PulseAudioHardware::formatFor(pa_sample_spec{c.format, 44100, 2});
    EXPECT_EQ(format.formatID, AudioStreamFormat::kLinearPCM);
    EXPECT_EQ(format.formatFlags, c.flags);
    EXPECT_EQ(format.bitsPerChannel, c.bits);
    EXPECT_EQ(format.bytesPerFrame, c.bytesPerFrame);
    EXPECT_EQ(format.bytesPerPacket, c.bytesPerFrame);
    EXPECT_EQ(format.framesPerPacket, 1u);
    EXPECT_EQ(format.channelsPerFrame, 2u);
    EXPECT_EQ(format.sampleRate, 44100);
  }
  EXPECT_NE(PulseAudioHardware::formatFor(pa_sample_spec{PA_SAMPLE_ALAW, 8000, 1}).formatID,
            AudioStreamFormat::kLinearPCM);
}

}  // namespace
}  // namespace quendix
