#include "platform/audio/fake/FakeSystemAudioWriter.h"

#include <fstream>
#include <thread>
#include <utility>

namespace quendix {

struct FakeSystemAudioWriterFactory::Shared {
  mutable std::mutex mutex;
  std::optional<AudioStatus> createFailure;
  bool ready = true;
  bool refusing = false;
  std::vector<std::shared_ptr<Record>> records;
  std::shared_ptr<std::optional<std::string>> newestFailure;
};

class FakeSystemAudioWriter final : public SystemAudioWriter {
 public:
  FakeSystemAudioWriter(std::shared_ptr<FakeSystemAudioWriterFactory::Shared> shared,
                        std::shared_ptr<FakeSystemAudioWriterFactory::Record> record,
                        std::shared_ptr<std::optional<std::string>> failure)
      : shared_(std::move(shared)), record_(std::move(record)), failure_(std::move(failure)) {}

  Status status() const override {
    std::lock_guard lock(shared_->mutex);
    if (*failure_) return Status::failed;
    return *status_;
  }
  std::optional<std::string> errorDescription() const override {
    std::lock_guard lock(shared_->mutex);
    return *failure_;
  }
  bool startWriting() override {
    std::lock_guard lock(shared_->mutex);
    *status_ = Status::writing;
    return true;
  }
  bool isReadyForMoreMediaData() const override {
    std::lock_guard lock(shared_->mutex);
    return shared_->ready && !*failure_;
  }
  bool append(const SystemAudioBuffer& buffer, SystemAudioBuffer::Time outputTime) override {
    std::lock_guard lock(shared_->mutex);
    if (shared_->refusing || *failure_) return false;
    record_->outputTimes.push_back(outputTime);
    record_->frames.push_back(buffer.frames());
    return true;
  }
  void finishWriting(std::function<void()> done) override {
    auto shared = shared_;
    auto record = record_;
    auto failure = failure_;
    std::thread([status = status_, shared, record, failure, done = std::move(done)] {
      {
        std::lock_guard lock(shared->mutex);
        record->finished = true;
        std::ofstream(record->path, std::ios::binary) << std::string(record->outputTimes.size(), 'a');
        if (!*failure) *status = Status::completed;
      }
      done();
    }).detach();
  }
  double durationSeconds() const override {
    std::lock_guard lock(shared_->mutex);
    return 0.01 * double(record_->outputTimes.size());
  }

 private:
  std::shared_ptr<FakeSystemAudioWriterFactory::Shared> shared_;
  std::shared_ptr<FakeSystemAudioWriterFactory::Record> record_;
  std::shared_ptr<std::optional<std::string>> failure_;
  std::shared_ptr<Status> status_ = std::make_shared<Status>(Status::unknown);
};

FakeSystemAudioWriterFactory::FakeSystemAudioWriterFactory() : shared_(std::make_shared<Shared>()) {}
FakeSystemAudioWriterFactory::~FakeSystemAudioWriterFactory() = default;

void FakeSystemAudioWriterFactory::failNextCreate(AudioStatus status) {
  std::lock_guard lock(shared_->mutex);
  shared_->createFailure = status;
}

void FakeSystemAudioWriterFactory::setReady(bool ready) {
  std::lock_guard lock(shared_->mutex);
  shared_->ready = ready;
}

void FakeSystemAudioWriterFactory::setRefusing(bool refusing) {
  std::lock_guard lock(shared_->mutex);
  shared_->refusing = refusing;
}

void FakeSystemAudioWriterFactory::failWriter(std::string error) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->newestFailure) *shared_->newestFailure = std::move(error);
}

std::optional<FakeSystemAudioWriterFactory::Record> FakeSystemAudioWriterFactory::latest() const {
  std::lock_guard lock(shared_->mutex);
  if (shared_->records.empty()) return std::nullopt;
  return *shared_->records.back();
}

std::size_t FakeSystemAudioWriterFactory::created() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->records.size();
}

AudioPropertyRead<std::unique_ptr<SystemAudioWriter>> FakeSystemAudioWriterFactory::createWriter(
    const std::filesystem::path& path, double, std::uint32_t) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->createFailure) {
    const AudioStatus status = *shared_->createFailure;
    shared_->createFailure.reset();
    return {status, nullptr};
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc);
  auto record = std::make_shared<Record>();
  record->path = path;
  shared_->records.push_back(record);
  shared_->newestFailure = std::make_shared<std::optional<std::string>>();
  return {audio_status::kNoError,
          std::make_unique<FakeSystemAudioWriter>(shared_, record, shared_->newestFailure)};
}

}  // namespace quendix
