#include "platform/video_writer/fake/FakeAssetWriter.h"

namespace quendix {
namespace {

// The codes the real writer uses for the same refusals.
constexpr long kUnsupportedSettings = 5;
constexpr long kNonIncreasingTime = 6;

}  // namespace

class FakeAssetWriter::Track final : public AssetWriterInput::Sink {
 public:
  explicit Track(std::weak_ptr<FakeAssetWriter> writer) : writer_(std::move(writer)) {}

  bool isReadyForMoreMediaData() const override {
    auto w = writer_.lock();
    if (!w) return false;
    std::lock_guard lock(w->mutex_);
    // Scripted failures stay "ready", so that each of them reaches append.
    return (w->status_ == AssetWriterStatus::writing || w->failingAppends_ > 0) && w->ready_ &&
           !w->inputFinished_;
  }

  bool append(const SampleBuffer& sample) override {
    auto w = writer_.lock();
    if (!w) return false;
    std::lock_guard lock(w->mutex_);
    ++w->appendAttempts_;
    if (w->failingAppends_ > 0) {
      --w->failingAppends_;
      if (w->status_ == AssetWriterStatus::writing) {
        w->status_ = AssetWriterStatus::failed;
        w->error_ = w->appendError_;
      }
      return false;
    }
    if (w->status_ != AssetWriterStatus::writing || !w->sessionStart_.isValid() ||
        w->inputFinished_ || !sample.isValid()) {
      return false;
    }
    // As the real writer: a time that does not move on is a fault of the
    // caller and fails the writer, rather than being written out of order.
    const MediaTime time = sample.presentationTimeStamp();
    if (lastTime_.isValid() && time <= lastTime_) {
      w->status_ = AssetWriterStatus::failed;
      w->error_ = MediaError(MediaError::kWriterDomain, kNonIncreasingTime,
                             "A video frame at " + time.description() +
                                 " does not come after the previous frame (" +
                                 lastTime_.description() + ").");
      return false;
    }
    lastTime_ = time;
    w->appended_.push_back(sample);
    return true;
  }

  void markUnchangedThrough(MediaTime time) override {
    if (auto w = writer_.lock()) {
      std::lock_guard lock(w->mutex_);
      w->unchangedThrough_ = time;
    }
  }

  void markAsFinished() override {
    if (auto w = writer_.lock()) {
      std::lock_guard lock(w->mutex_);
      w->inputFinished_ = true;
    }
  }

 private:
  std::weak_ptr<FakeAssetWriter> writer_;
  MediaTime lastTime_;  // guarded by the writer's mutex
};

FakeAssetWriter::FakeAssetWriter(std::filesystem::path outputURL)
    : outputURL_(std::move(outputURL)),
      completionQueue_(std::make_shared<DispatchQueue>("com.quendix.fakeAssetWriter")) {}

std::shared_ptr<FakeAssetWriter> FakeAssetWriter::make(std::filesystem::path outputURL) {
  std::shared_ptr<FakeAssetWriter> w(new FakeAssetWriter(std::move(outputURL)));
  w->self_ = w;
  return w;
}

AssetWriterFactory FakeAssetWriter::factory(std::vector<std::shared_ptr<FakeAssetWriter>>* made) {
  return [made](const std::filesystem::path& url, FileType) -> std::shared_ptr<AssetWriter> {
    auto w = make(url);
    if (made) made->push_back(w);
    return w;
  };
}

void FakeAssetWriter::setReady(bool ready) {
  std::lock_guard lock(mutex_);
  ready_ = ready;
}

void FakeAssetWriter::failAppends(int count, std::optional<MediaError> error) {
  std::lock_guard lock(mutex_);
  failingAppends_ = count;
  appendError_ = std::move(error);
}

void FakeAssetWriter::failStartWriting(MediaError error) {
  std::lock_guard lock(mutex_);
  startError_ = std::move(error);
}

void FakeAssetWriter::failNow(std::optional<MediaError> error) {
  std::lock_guard lock(mutex_);
  status_ = AssetWriterStatus::failed;
  error_ = std::move(error);
}

MediaTime FakeAssetWriter::unchangedThrough() const {
  std::lock_guard lock(mutex_);
  return unchangedThrough_;
}

std::vector<SampleBuffer> FakeAssetWriter::appended() const {
  std::lock_guard lock(mutex_);
  return appended_;
}

MediaTime FakeAssetWriter::sessionStart() const {
  std::lock_guard lock(mutex_);
  return sessionStart_;
}

MediaTime FakeAssetWriter::sessionEnd() const {
  std::lock_guard lock(mutex_);
  return sessionEnd_;
}

int FakeAssetWriter::appendAttempts() const {
  std::lock_guard lock(mutex_);
  return appendAttempts_;
}

bool FakeAssetWriter::inputFinished() const {
  std::lock_guard lock(mutex_);
  return inputFinished_;
}

bool FakeAssetWriter::shouldOptimizeForNetworkUse() const {
  std::lock_guard lock(mutex_);
  return optimizeForNetworkUse_;
}

MediaTime FakeAssetWriter::movieFragmentInterval() const {
  std::lock_guard lock(mutex_);
  return fragmentInterval_;
}

const std::filesystem::path& FakeAssetWriter::outputURL() const {
  return outputURL_;
}

AssetWriterStatus FakeAssetWriter::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::optional<MediaError> FakeAssetWriter::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void FakeAssetWriter::setShouldOptimizeForNetworkUse(bool value) {
  std::lock_guard lock(mutex_);
  optimizeForNetworkUse_ = value;
}

void FakeAssetWriter::setMovieFragmentInterval(MediaTime interval) {
  std::lock_guard lock(mutex_);
  fragmentInterval_ = interval;
}

bool FakeAssetWriter::canAdd(const AssetWriterInput& input) const {
  std::lock_guard lock(mutex_);
  return status_ == AssetWriterStatus::unknown && !input.isAttached();
}

void FakeAssetWriter::add(std::shared_ptr<AssetWriterInput> input) {
  if (!canAdd(*input) || !input->attach(std::make_shared<Track>(self_))) return;
  std::lock_guard lock(mutex_);
  inputs_.push_back(std::move(input));
}

bool FakeAssetWriter::startWriting() {
  std::lock_guard lock(mutex_);
  if (status_ != AssetWriterStatus::unknown) return status_ == AssetWriterStatus::writing;
  if (startError_) {
    status_ = AssetWriterStatus::failed;
    error_ = startError_;
    return false;
  }
  if (optimizeForNetworkUse_) {
    status_ = AssetWriterStatus::failed;
    error_ = MediaError(MediaError::kWriterDomain, kUnsupportedSettings,
                        "Optimising for network use would rewrite the file at the end, "
                        "which this writer never does.");
    return false;
  }
  status_ = AssetWriterStatus::writing;
  return true;
}

void FakeAssetWriter::startSession(MediaTime sourceTime) {
  std::lock_guard lock(mutex_);
  if (status_ == AssetWriterStatus::writing) sessionStart_ = sourceTime;
}

void FakeAssetWriter::endSession(MediaTime sourceTime) {
  std::lock_guard lock(mutex_);
  if (status_ == AssetWriterStatus::writing) sessionEnd_ = sourceTime;
}

void FakeAssetWriter::finishWriting(std::function<void()> completion) {
  {
    std::lock_guard lock(mutex_);
    if (status_ == AssetWriterStatus::writing) status_ = AssetWriterStatus::completed;
  }
  if (completion) completionQueue_->async(std::move(completion));
}

void FakeAssetWriter::cancelWriting() {
  std::lock_guard lock(mutex_);
  if (status_ == AssetWriterStatus::unknown || status_ == AssetWriterStatus::writing) {
    status_ = AssetWriterStatus::cancelled;
  }
}

}  // namespace quendix
