#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/SystemAudioWriter.h"

namespace quendix {

// System-audio writers held in memory. Each records the output times it
// accepted; finishing writes one byte per accepted buffer to its file, so a
// finished file with audio is not empty. The test makes the newest writer
// busy (not ready), refuse buffers or fail. Thread-safe.
class FakeSystemAudioWriterFactory final : public SystemAudioWriterFactory {
 public:
  struct Record {
    std::filesystem::path path;
    std::vector<SystemAudioBuffer::Time> outputTimes;
    std::vector<std::uint64_t> frames;  // of each accepted buffer
    bool finished = false;
  };

  FakeSystemAudioWriterFactory();
  ~FakeSystemAudioWriterFactory() override;

  // The next creation fails with `status`.
  void failNextCreate(AudioStatus status);
  void setReady(bool ready);
  void setRefusing(bool refusing);
  // The newest writer turns failed with `error`.
  void failWriter(std::string error);
  std::optional<Record> latest() const;
  std::size_t created() const;

  AudioPropertyRead<std::unique_ptr<SystemAudioWriter>> createWriter(
      const std::filesystem::path& path, double sourceRate, std::uint32_t sourceChannels) override;

 private:
  friend class FakeSystemAudioWriter;
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace quendix
