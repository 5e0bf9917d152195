#include "platform/screen_capture/fake/FakeCaptureStream.h"

#include <algorithm>

#include "foundation/Task.h"

namespace quendix {
namespace {

// The code the real stream uses for a stream that cannot do what was asked.
constexpr long kNotRunning = 23;

}  // namespace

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
  std::vector<std::shared_ptr<DispatchQueue>> queues;
  {
    std::lock_guard lock(mutex_);
    c = std::exchange(pendingStop_, nullptr);
    running_ = false;
    stopped_ = true;
    queues = outputQueues();
  }
  if (c) afterOutputsDrain(std::move(queues), [c, error] { c(error); });
}

std::vector<std::shared_ptr<DispatchQueue>> FakeCaptureStream::outputQueues() const {
  std::vector<std::shared_ptr<DispatchQueue>> queues;
  for (const auto& r : outputs_) {
    if (std::find(queues.begin(), queues.end(), r.queue) == queues.end()) queues.push_back(r.queue);
  }
  return queues;
}

// Samples already handed to the output queues run before `then`, so that
// nothing arrives after a stop is reported; each queue is passed in turn,
// without blocking any of them.
void FakeCaptureStream::afterOutputsDrain(std::vector<std::shared_ptr<DispatchQueue>> queues,
                                          std::function<void()> then) {
  std::function<void()> step = [queue = queue_, then = std::move(then)] { queue->async(then); };
  for (auto it = queues.rbegin(); it != queues.rend(); ++it) {
    step = [queue = *it, next = std::move(step)] { queue->async(next); };
  }
  step();
}

void FakeCaptureStream::deliver(const SampleBuffer& sample, StreamOutputType type) {
  auto self = shared_from_this();
  // Handed out under the lock, so that a stop cannot slip in between.
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  for (const auto& r : outputs_) {
    if (r.type != type) continue;
    r.queue->async(
        [self, output = r.output, sample, type] { output->stream(*self, sample, type); });
  }
}

void FakeCaptureStream::stopBySystem(MediaError error) {
  std::vector<std::shared_ptr<DispatchQueue>> queues;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;  // only a running stream can be stopped from outside
    running_ = false;
    stopped_ = true;
    queues = outputQueues();
  }
  auto self = shared_from_this();
  afterOutputsDrain(std::move(queues), [self, error] {
    if (auto d = self->delegate_.lock()) d->streamDidStopWithError(*self, error);
  });
}

void FakeCaptureStream::waitForDelivery() {
  std::vector<std::shared_ptr<DispatchQueue>> queues;
  {
    std::lock_guard lock(mutex_);
    queues = outputQueues();
  }
  Continuation<bool> drained;
  afterOutputsDrain(std::move(queues), [drained] { drained.resume(true); });
  drained.await();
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
  if (stopped_) {
    throw MediaError(MediaError::kCaptureDomain, kNotRunning,
                     "The stream has stopped; outputs can no longer be added.");
  }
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
    if (startCalls_++ > 0 || stopped_) {
      queue_->async([completion = std::move(completion)] {
        completion(MediaError(MediaError::kCaptureDomain, kNotRunning,
                              "The stream was already started.",
                              "Make a new stream for each capture."));
      });
      return;
    }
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
  std::vector<std::shared_ptr<DispatchQueue>> queues;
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
    queues = outputQueues();
  }
  afterOutputsDrain(std::move(queues),
                    [completion = std::move(completion), error] { completion(error); });
}

void FakeCaptureStream::setUndeliveredFrameCount(long count) {
  std::lock_guard lock(mutex_);
  undelivered_ = count;
}

void FakeCaptureStream::setOnRefresh(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  onRefresh_ = std::move(handler);
}

void FakeCaptureStream::refresh() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    ++refreshCalls_;
    handler = onRefresh_;
  }
  if (handler) handler();
}

int FakeCaptureStream::refreshCalls() const {
  std::lock_guard lock(mutex_);
  return refreshCalls_;
}

std::shared_ptr<CaptureStream> FakeCaptureStream::makeCompanionStream(
    StreamConfiguration configuration, std::weak_ptr<CaptureStreamDelegate> delegate) {
  std::lock_guard lock(mutex_);
  if (stopped_) {
    throw MediaError(MediaError::kCaptureDomain, 3, "The stream has stopped.");
  }
  auto companion =
      std::make_shared<FakeCaptureStream>(filter_, std::move(configuration), std::move(delegate));
  companions_.push_back(companion);
  return companion;
}

std::vector<std::shared_ptr<FakeCaptureStream>> FakeCaptureStream::companions() const {
  std::lock_guard lock(mutex_);
  return companions_;
}

long FakeCaptureStream::undeliveredFrameCount() const {
  std::lock_guard lock(mutex_);
  return undelivered_;
}

}  // namespace quendix
