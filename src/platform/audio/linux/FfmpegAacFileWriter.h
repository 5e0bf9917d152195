#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/AudioFileWriter.h"
#include "platform/audio/linux/PcmQueue.h"
#include "platform/ffmpeg/FfmpegHandles.h"

namespace quendix {

// An AAC-LC .m4a file written with FFmpeg: the native AAC encoder behind
// libswresample (client rate and channels to the file's, 16-bit to float).
//
// `writeAsync` only copies into a PcmQueue; the file's encoder thread
// converts, encodes and writes. The encoder and the file header are set up
// at the first samples, so a file closed without samples stays empty. The
// MPEG-4 index is written by `close`.
class FfmpegAacFileWriter final : public AudioFileWriter {
 public:
  // How much client audio the queue holds. The encoder runs many times
  // faster than real time, so the queue fills only while its thread is held
  // up: a stalled disk, or a machine so loaded that the thread is starved
  // (two seconds were seen to overflow at a load of 28 on 8 cores). Ten
  // seconds cost under 2 MiB per file at 48 kHz stereo; a longer stall drops
  // slices rather than block the capture thread.
  static constexpr double kQueueSeconds = 10.0;

  // Use FfmpegAacFileWriterFactory.
  FfmpegAacFileWriter(std::filesystem::path path, double sampleRate, std::uint32_t channels);
  ~FfmpegAacFileWriter() override;
  // Creates or empties the file; an FFmpeg error code on failure.
  AudioStatus open();

  AudioStatus setClientFormat(const AudioStreamFormat& format) override;
  AudioStatus setEncoderBitRate(std::uint32_t bitsPerSecond) override;
  AudioStatus writeAsync(std::uint32_t frames, const void* data, std::size_t size) override;
  AudioStatus close() override;

 private:
  // Encoder thread.
  void run();
  AudioStatus startEncoder();
  AudioStatus encodeInput(const std::uint8_t* samples, int frames);
  AudioStatus drainFifo(bool final);
  AudioStatus sendFrame(bool flush, int samples);
  AudioStatus finish();
  void release();

  const std::filesystem::path path_;
  const double sampleRate_;
  const std::uint32_t channels_;

  // Set before the encoder thread starts.
  AudioStreamFormat clientFormat_{};
  std::unique_ptr<PcmQueue> queue_;
  std::atomic<std::uint32_t> bitRate_{0};
  std::atomic<bool> accepting_{false};
  std::atomic<bool> closing_{false};
  std::atomic<AudioStatus> failure_{0};
  bool closed_ = false;
  std::thread encoder_;

  // Encoder thread only (and `close` after the join).
  ffmpeg::FileOutputPtr format_;
  ffmpeg::CodecContextPtr codec_;
  AVStream* stream_ = nullptr;
  ffmpeg::SwrContextPtr resampler_;
  ffmpeg::AudioFifoPtr fifo_;
  bool headerWritten_ = false;
  std::int64_t nextPts_ = 0;
  std::vector<std::uint8_t> chunk_;
};

// Opens FfmpegAacFileWriter files.
class FfmpegAacFileWriterFactory final : public AudioFileWriterFactory {
 public:
  AudioPropertyRead<std::unique_ptr<AudioFileWriter>> createAacFile(
      const std::filesystem::path& path, double sampleRate, std::uint32_t channels) override;
};

}  // namespace quendix
