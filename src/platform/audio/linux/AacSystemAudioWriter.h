#pragma once

#include <memory>

#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/SystemAudioWriter.h"

namespace quendix {

// The system-audio track over an AAC file writer: buffers are converted and
// encoded by the file's own thread; silence fills gaps in the output time
// line. A refused write of a full encoder queue refuses the buffer and
// leaves the writer writing; any other write failure fails it.
class AacSystemAudioWriterFactory final : public SystemAudioWriterFactory {
 public:
  static constexpr double kRate = 48'000;
  static constexpr std::uint32_t kChannels = 2;
  static constexpr std::uint32_t kBitRate = 256'000;

  explicit AacSystemAudioWriterFactory(AudioFileWriterFactory& files) : files_(files) {}
  AudioPropertyRead<std::unique_ptr<SystemAudioWriter>> createWriter(
      const std::filesystem::path& path, double sourceRate, std::uint32_t sourceChannels) override;

 private:
  AudioFileWriterFactory& files_;
};

}  // namespace quendix
