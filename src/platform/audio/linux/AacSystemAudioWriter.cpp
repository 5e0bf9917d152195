#include "platform/audio/linux/AacSystemAudioWriter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quendix {
namespace {

// Silence is written a second at a time, so a long gap never needs one
// large block.
constexpr std::uint64_t kSilenceChunkSeconds = 1;

class AacSystemAudioWriter final : public SystemAudioWriter {
 public:
  AacSystemAudioWriter(std::unique_ptr<AudioFileWriter> file, double rate, std::uint32_t channels)
      : shared_(std::make_shared<Shared>()), rate_(rate), channels_(channels) {
    shared_->file = std::move(file);
  }

  Status status() const override { return shared_->status.load(); }
  std::optional<std::string> errorDescription() const override {
    std::lock_guard lock(shared_->mutex);
    return shared_->error;
  }
  bool startWriting() override {
    if (shared_->status != Status::unknown) return false;
    shared_->status = Status::writing;
    return true;
  }
  bool isReadyForMoreMediaData() const override { return shared_->status == Status::writing; }

  bool append(const SystemAudioBuffer& buffer, SystemAudioBuffer::Time outputTime) override {
    if (shared_->status != Status::writing || !buffer.samples) return false;
    const auto target = static_cast<std::uint64_t>(
        std::max<double>(0, std::llround(double(outputTime.count()) * rate_ / 1e9)));
    if (target > written_ && !writeSilence(target - written_)) return false;
    const std::uint64_t frames = buffer.frames();
    const std::uint64_t overlap = written_ > target ? written_ - target : 0;
    if (overlap >= frames) return true;
    const std::int16_t* data = buffer.samples->data() + overlap * channels_;
    return write(data, frames - overlap);
  }

  void finishWriting(std::function<void()> done) override {
    auto shared = shared_;
    std::thread([shared, done = std::move(done)] {
      const AudioStatus status = shared->file->close();
      if (status != audio_status::kNoError && shared->status != Status::failed) {
        fail(*shared, "AAC file could not be completed: " + std::to_string(status));
      } else if (shared->status == Status::writing) {
        shared->status = Status::completed;
      }
      if (done) done();
    }).detach();
  }

  double durationSeconds() const override { return double(written_) / rate_; }

 private:
  struct Shared {
    std::unique_ptr<AudioFileWriter> file;
    std::atomic<Status> status{Status::unknown};
    mutable std::mutex mutex;
    std::optional<std::string> error;
  };

  static void fail(Shared& shared, std::string error) {
    {
      std::lock_guard lock(shared.mutex);
      shared.error = std::move(error);
    }
    shared.status = Status::failed;
  }

  bool write(const std::int16_t* data, std::uint64_t frames) {
    const AudioStatus status = shared_->file->writeAsync(static_cast<std::uint32_t>(frames), data,
                                                         frames * channels_ * sizeof(std::int16_t));
    if (status == audio_status::kNoError) {
      written_ += frames;
      return true;
    }
    if (status != audio_status::kQueueFull) fail(*shared_, "AAC write failed: " + std::to_string(status));
    return false;
  }

  bool writeSilence(std::uint64_t frames) {
    const std::uint64_t chunk = static_cast<std::uint64_t>(rate_) * kSilenceChunkSeconds;
    std::vector<std::int16_t> zeros(std::min(frames, chunk) * channels_, 0);
    while (frames > 0) {
      const std::uint64_t n = std::min(frames, chunk);
      if (!write(zeros.data(), n)) return false;
      frames -= n;
    }
    return true;
  }

  std::shared_ptr<Shared> shared_;
  const double rate_;
  const std::uint32_t channels_;
  std::uint64_t written_ = 0;  // frames, in the source's rate
};

}  // namespace

AudioPropertyRead<std::unique_ptr<SystemAudioWriter>> AacSystemAudioWriterFactory::createWriter(
    const std::filesystem::path& path, double sourceRate, std::uint32_t sourceChannels) {
  auto made = files_.createAacFile(path, kRate, kChannels);
  if (!made.ok() || !made.value) return {made.ok() ? audio_status::kUnavailable : made.status, nullptr};
  if (AudioStatus status = made.value->setClientFormat(AudioStreamFormat::packedInt16(sourceRate, sourceChannels))) {
    return {status, nullptr};
  }
  if (AudioStatus status = made.value->setEncoderBitRate(kBitRate)) return {status, nullptr};
  return {audio_status::kNoError,
          std::make_unique<AacSystemAudioWriter>(std::move(made.value), sourceRate, sourceChannels)};
}

}  // namespace quendix
