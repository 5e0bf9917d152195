#include "platform/audio/fake/FakeAudioFileWriter.h"

#include <fstream>
#include <utility>

namespace quendix {

class FakeAudioFileWriter final : public AudioFileWriter {
 public:
  using Step = FakeAudioFileWriterFactory::Step;

  FakeAudioFileWriter(FakeAudioFileWriterFactory& factory, std::filesystem::path path,
                      std::shared_ptr<FakeAudioFileWriterFactory::Record> record)
      : factory_(factory), path_(std::move(path)), record_(std::move(record)) {}

  AudioStatus setClientFormat(const AudioStreamFormat& format) override {
    std::lock_guard lock(factory_.mutex_);
    if (AudioStatus status = factory_.failure(Step::setClientFormat, path_)) return status;
    record_->clientFormat = format;
    return audio_status::kNoError;
  }
  AudioStatus setEncoderBitRate(std::uint32_t bitsPerSecond) override {
    std::lock_guard lock(factory_.mutex_);
    if (AudioStatus status = factory_.failure(Step::setEncoderBitRate, path_)) return status;
    record_->bitRate = bitsPerSecond;
    return audio_status::kNoError;
  }
  AudioStatus writeAsync(std::uint32_t frames, const void* data, std::size_t size) override {
    std::lock_guard lock(factory_.mutex_);
    if (record_->closed || !record_->clientFormat) return audio_status::kInvalidFile;
    if (AudioStatus status = factory_.failure(Step::write, path_)) return status;
    record_->framesWritten += frames;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    record_->bytes.insert(record_->bytes.end(), bytes, bytes + size);
    return audio_status::kNoError;
  }
  AudioStatus close() override {
    std::function<void(const std::filesystem::path&)> hook;
    {
      std::lock_guard lock(factory_.mutex_);
      if (record_->closed) return audio_status::kNoError;
      hook = factory_.closeHook_;
    }
    if (hook) hook(path_);
    std::lock_guard lock(factory_.mutex_);
    if (record_->closed) return audio_status::kNoError;
    record_->closed = true;
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(record_->bytes.data()),
               static_cast<std::streamsize>(record_->bytes.size()));
    return factory_.failure(Step::close, path_);
  }

 private:
  FakeAudioFileWriterFactory& factory_;
  const std::filesystem::path path_;
  std::shared_ptr<FakeAudioFileWriterFactory::Record> record_;
};

void FakeAudioFileWriterFactory::fail(Step step, AudioStatus status, std::string nameContains) {
  std::lock_guard lock(mutex_);
  failures_.emplace_back(step, status, std::move(nameContains));
}

AudioStatus FakeAudioFileWriterFactory::failure(Step step,
                                                const std::filesystem::path& path) const {
  const std::string name = path.filename().string();
  for (const auto& [s, status, part] : failures_) {
    if (s == step && name.find(part) != std::string::npos) return status;
  }
  return audio_status::kNoError;
}

std::optional<FakeAudioFileWriterFactory::Record> FakeAudioFileWriterFactory::record(
    const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
    if (it->first == path) return *it->second;
  }
  return std::nullopt;
}

void FakeAudioFileWriterFactory::setCloseHook(
    std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard lock(mutex_);
  closeHook_ = std::move(hook);
}

std::size_t FakeAudioFileWriterFactory::created() const {
  std::lock_guard lock(mutex_);
  return files_.size();
}

AudioPropertyRead<std::unique_ptr<AudioFileWriter>> FakeAudioFileWriterFactory::createAacFile(
    const std::filesystem::path& path, double sampleRate, std::uint32_t channels) {
  std::lock_guard lock(mutex_);
  if (AudioStatus status = failure(Step::create, path)) return {status, nullptr};
  std::ofstream(path, std::ios::binary | std::ios::trunc);
  auto record = std::make_shared<Record>();
  record->sampleRate = sampleRate;
  record->channels = channels;
  files_.emplace_back(path, record);
  return {audio_status::kNoError, std::make_unique<FakeAudioFileWriter>(*this, path, record)};
}

}  // namespace quendix
