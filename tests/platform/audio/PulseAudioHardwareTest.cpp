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
      {PA_SAMPLE_S16LE, 12, 16, 4},     {PA_SAMPLE_FLOAT32LE, 9, 32, 8},
      {PA_SAMPLE_S32LE, 12, 32, 8},     {PA_SAMPLE_S24LE, 12, 24, 6},
      {PA_SAMPLE_S24_32LE, 4, 24, 8},   {PA_SAMPLE_U8, 8, 8, 2},
      {PA_SAMPLE_S16BE, 14, 16, 4},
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
