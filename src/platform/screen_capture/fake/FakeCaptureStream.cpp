#include "platform/screen_capture/fake/FakeCaptureStream.h"

namespace quendix {

FakeCaptureStream::FakeCaptureStream(ContentFilter filter, StreamConfiguration configuration,
                                     std::weak_ptr<CaptureStreamDelegate> delegate)
    : filter_(std::move(filter)),
      configuration_(std::move(configuration)),
      delegate_(std::move(delegate)),
      queue_(std::make_shared<DispatchQueue>("com.quendix.fakeCaptureStream")) {}

SampleBuffer FakeCaptureStream::frame(std::shared_ptr<const PixelBuffer> image, MediaTime pts,
                                      FrameStatus status) {
  return SampleBuffer::video(status == FrameStatus::complete ? std::move(image) : nullptr, pts)
      .withFrameStatus(static_cast<std::int64_t>(status));
}

void FakeCaptureStream::failStart(MediaError error) {
  std::lock_guard lock(mutex_);
  startError_ = std::move(error);
}

void FakeCaptureStream::failStop(MediaError error) {
  std::lock_guard lock(mutex_);
  stopError_ = std::move(error);
}

void FakeCaptureStream::holdStart() {
  std::lock_guard lock(mutex_);
  holdStart_ = true;
}

void FakeCaptureStream::holdStop() {
  std::lock_guard lock(mutex_);
  holdStop_ = true;
}

void FakeCaptureStream::completeStart(std::optional<MediaError> error) {
  Completion c;
  {
    std::lock_guard lock(mutex_);
    c = std::exchange(pendingStart_, nullptr);
    running_ = !error;
  }
  if (c) queue_->async([c, error] { c(error); });
}

void FakeCaptureStream::completeStop(std::optional<MediaError> error) {
  Completion c;
  {
    std::lock_guard lock(mutex_);
    c = std::exchange(pendingStop_, nullptr);
    running_ = false;
    stopped_ = true;
  }
  if (c) queue_->async([c, error] { c(error); });
}

void FakeCaptureStream::deliver(const SampleBuffer& sample, StreamOutputType type) {
  std::vector<Registration> targets;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    for (const auto& r : outputs_) {
      if (r.type == type) targets.push_back(r);
    }
  }
  auto self = shared_from_this();
  for (const auto& r : targets) {
    r.queue->async(
        [self, output = r.output, sample, type] { output->stream(*self, sample, type); });
  }
}

void FakeCaptureStream::stopBySystem(MediaError error) {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    stopped_ = true;
  }
  auto self = shared_from_this();
  queue_->async([self, error] {
    if (auto d = self->delegate_.lock()) d->streamDidStopWithError(*self, error);
  });
}

bool FakeCaptureStream::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

int FakeCaptureStream::startCalls() const {
  std::lock_guard lock(mutex_);
  return startCalls_;
}

int FakeCaptureStream::stopCalls() const {
  std::lock_guard lock(mutex_);
  return stopCalls_;
}

std::size_t FakeCaptureStream::outputCount(StreamOutputType type) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& r : outputs_) n += r.type == type ? 1 : 0;
  return n;
}

void FakeCaptureStream::addStreamOutput(std::shared_ptr<CaptureStreamOutput> output,
                                        StreamOutputType type,
                                        std::shared_ptr<DispatchQueue> sampleHandlerQueue) {
  std::lock_guard lock(mutex_);
  for (const auto& r : outputs_) {
    if (r.output == output && r.type == type) {
      throw MediaError(MediaError::kCaptureDomain, 2,
                       "This output is already added to the stream.");
    }
  }
  outputs_.push_back({std::move(output), type, std::move(sampleHandlerQueue)});
}

void FakeCaptureStream::removeStreamOutput(const std::shared_ptr<CaptureStreamOutput>& output,
                                           StreamOutputType type) {
  std::lock_guard lock(mutex_);
  std::erase_if(outputs_,
                [&](const Registration& r) { return r.output == output && r.type == type; });
}

void FakeCaptureStream::startCapture(Completion completion) {
  std::optional<MediaError> error;
  {
    std::lock_guard lock(mutex_);
    ++startCalls_;
    if (holdStart_) {
      pendingStart_ = std::move(completion);
      return;
    }
    error = startError_;
    running_ = !error;
  }
  queue_->async([completion = std::move(completion), error] { completion(error); });
}

void FakeCaptureStream::stopCapture(Completion completion) {
  std::optional<MediaError> error;
  {
    std::lock_guard lock(mutex_);
    ++stopCalls_;
    if (holdStop_) {
      pendingStop_ = std::move(completion);
      return;
    }
    error = stopError_;
    running_ = false;
    stopped_ = true;
  }
  queue_->async([completion = std::move(completion), error] { completion(error); });
}

void FakeCaptureStream::setUndeliveredFrameCount(long count) {
  std::lock_guard lock(mutex_);
  undelivered_ = count;
}

long FakeCaptureStream::undeliveredFrameCount() const {
  std::lock_guard lock(mutex_);
  return undelivered_;
}

}  // namespace quendix
