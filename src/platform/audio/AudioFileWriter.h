#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/audio/AudioPropertyRead.h"
#include "platform/audio/AudioStatus.h"
#include "platform/audio/AudioStreamFormat.h"

namespace quendix {

// One AAC-LC file (MPEG-4 audio, .m4a) being written: fed with linear PCM
// in a client format, converted to the file's rate and channel count and
// encoded off the caller's thread.
//
// The file holds complete audio only after `close`. A file that was closed
// without a single frame written stays empty (0 bytes).
//
// Threads: `setClientFormat`, `setEncoderBitRate` and `close` from one
// thread at a time; `writeAsync` from one producer thread (the capture
// callback), concurrently with those, and never blocks: it copies the slice
// into a queue that the file's encoder thread drains.
class AudioFileWriter {
 public:
  virtual ~AudioFileWriter() = default;

  // The format of the samples `writeAsync` receives. Refused
  // (kInvalidParameter) unless packed signed 16-bit PCM with 1 or 2
  // channels. Before the first write.
  virtual AudioStatus setClientFormat(const AudioStreamFormat& format) = 0;
  // The encoder's bit rate, bit/s. Before the first write.
  virtual AudioStatus setEncoderBitRate(std::uint32_t bitsPerSecond) = 0;
  // Queues `frames` frames (`size` bytes) of client-format samples. Fails
  // with kInvalidFile once closed or before the client format is set, with
  // kQueueFull when the encoder is too far behind (the slice is dropped), or
  // with the encoder's own failure once it has failed.
  virtual AudioStatus writeAsync(std::uint32_t frames, const void* data, std::size_t size) = 0;
  // Encodes what is queued, completes the file and closes it; waits for the
  // encoder. The first failure of the file, or 0. Later calls return 0.
  virtual AudioStatus close() = 0;
};

// Opens AAC files.
class AudioFileWriterFactory {
 public:
  virtual ~AudioFileWriterFactory() = default;
  // Creates (or empties) the file at `path` for AAC-LC at `sampleRate` Hz
  // with `channels` channels. The folder must exist.
  virtual AudioPropertyRead<std::unique_ptr<AudioFileWriter>> createAacFile(
      const std::filesystem::path& path, double sampleRate, std::uint32_t channels) = 0;
};

}  // namespace quendix
