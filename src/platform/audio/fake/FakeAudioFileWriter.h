#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/audio/AudioFileWriter.h"

namespace quendix {

// AAC files held in memory. Each created file is made empty on disk at once,
// like the real writer; on close, the PCM bytes written (if any) land in it,
// so a file with samples is not empty. The test reads every file's record by
// path and scripts failures by step and path. Thread-safe.
class FakeAudioFileWriterFactory final : public AudioFileWriterFactory {
 public:
  enum class Step { create, setClientFormat, setEncoderBitRate, write, close };

  struct Record {
    double sampleRate = 0;
    std::uint32_t channels = 0;
    std::optional<AudioStreamFormat> clientFormat;
    std::optional<std::uint32_t> bitRate;
    std::uint64_t framesWritten = 0;
    std::vector<std::uint8_t> bytes;
    bool closed = false;
  };

  // Calls of `step` on files whose name contains `nameContains` (all files
  // when empty) fail with `status`.
  void fail(Step step, AudioStatus status, std::string nameContains = "");
  // The newest file created at `path`.
  std::optional<Record> record(const std::filesystem::path& path) const;
  std::size_t created() const;
  // Runs `hook` with the file's path at the start of every close, outside
  // the factory's lock: a test may hold a close there, as a slow encoder
  // drain would.
  void setCloseHook(std::function<void(const std::filesystem::path&)> hook);

  AudioPropertyRead<std::unique_ptr<AudioFileWriter>> createAacFile(
      const std::filesystem::path& path, double sampleRate, std::uint32_t channels) override;

 private:
  friend class FakeAudioFileWriter;
  AudioStatus failure(Step step, const std::filesystem::path& path) const;  // holds mutex_

  mutable std::mutex mutex_;
  std::function<void(const std::filesystem::path&)> closeHook_;
  std::vector<std::pair<std::filesystem::path, std::shared_ptr<Record>>> files_;
  std::vector<std::tuple<Step, AudioStatus, std::string>> failures_;
};

}  // namespace quendix
