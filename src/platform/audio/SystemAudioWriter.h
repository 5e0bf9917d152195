#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioPropertyRead.h"
#include "platform/audio/SystemAudioBuffer.h"

namespace quendix {

// An m4a file of one AAC track (48 kHz stereo, 256 kbit/s) written from
// time-stamped buffers: each buffer lands at the output time it is given,
// from zero; a gap before it is filled with silence, a part that overlaps
// what was written is left out.
//
// Threads: one caller at a time; the completion of `finishWriting` runs on
// a thread of the writer's.
class SystemAudioWriter {
 public:
  enum class Status { unknown, writing, completed, failed, cancelled };

  virtual ~SystemAudioWriter() = default;
  virtual Status status() const = 0;
  // The failure of a failed writer, when it has a description.
  virtual std::optional<std::string> errorDescription() const = 0;
  // unknown → writing; false (status failed) when the file cannot be started.
  virtual bool startWriting() = 0;
  virtual bool isReadyForMoreMediaData() const = 0;
  // False when the writer refused the buffer.
  virtual bool append(const SystemAudioBuffer& buffer, SystemAudioBuffer::Time outputTime) = 0;
  // Completes the file (status completed, or failed); then calls `done`.
  virtual void finishWriting(std::function<void()> done) = 0;
  // Seconds of audio in the finished file.
  virtual double durationSeconds() const = 0;
};

class SystemAudioWriterFactory {
 public:
  virtual ~SystemAudioWriterFactory() = default;
  // A writer for `path` fed with buffers of `sourceRate` Hz and
  // `sourceChannels` channels (the first buffer's format); a failure status
  // and no writer when it cannot be made.
  virtual AudioPropertyRead<std::unique_ptr<SystemAudioWriter>> createWriter(
      const std::filesystem::path& path, double sourceRate, std::uint32_t sourceChannels) = 0;
};

}  // namespace quendix
