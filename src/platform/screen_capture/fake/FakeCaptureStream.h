#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/screen_capture/CaptureStream.h"
#include "platform/screen_capture/FrameStatus.h"

namespace quendix {

// A stream whose samples the test hands in. Delivery follows the real
// stream: each output gets the sample on its own queue; start and stop
// complete on the stream's queue "com.quendix.fakeCaptureStream" unless the
// test holds them, after the samples already handed out; a stream starts
// once, and takes no output once stopped.
//
//   stream->deliver(FakeCaptureStream::frame(image, pts, FrameStatus::complete));
//   stream->stopBySystem(MediaError(...));   // the delegate hears of it
//
// Thread-safe.
class FakeCaptureStream final : public CaptureStream,
                                public std::enable_shared_from_this<FakeCaptureStream> {
 public:
  FakeCaptureStream(ContentFilter filter, StreamConfiguration configuration,
                    std::weak_ptr<CaptureStreamDelegate> delegate);

  // A screen sample with the given status (and picture, for complete ones).
  static SampleBuffer frame(std::shared_ptr<const PixelBuffer> image, MediaTime pts,
                            FrameStatus status = FrameStatus::complete);

  // --- Script.
  // startCapture / stopCapture complete with this error instead of success.
  void failStart(MediaError error);
  void failStop(MediaError error);
  // Keep the start (or stop) completion until `completeStart`/`completeStop`.
  void holdStart();
  void holdStop();
  void completeStart(std::optional<MediaError> error = std::nullopt);
  void completeStop(std::optional<MediaError> error = std::nullopt);

  // Hands a sample to every output of `type` on its queue.
  void deliver(const SampleBuffer& sample, StreamOutputType type = StreamOutputType::screen);
  // The stream stops by itself and tells its delegate (on the stream's queue);
  // nothing happens once it has stopped.
  void stopBySystem(MediaError error);
  // What undeliveredFrameCount answers from now on.
  void setUndeliveredFrameCount(long count);
  // Returns once every sample delivered so far has been handed to its output.
  void waitForDelivery();
  // Runs at each refresh(), outside the stream's lock (a test may deliver
  // the fresh picture from it).
  void setOnRefresh(std::function<void()> handler);

  // --- What happened.
  bool isRunning() const;
  int startCalls() const;
  int stopCalls() const;
  std::size_t outputCount(StreamOutputType type) const;
  int refreshCalls() const;
  // The companion streams made from this one, in order; the test delivers
  // to them as to any stream.
  std::vector<std::shared_ptr<FakeCaptureStream>> companions() const;

  void addStreamOutput(std::shared_ptr<CaptureStreamOutput> output, StreamOutputType type,
                       std::shared_ptr<DispatchQueue> sampleHandlerQueue) override;
  void removeStreamOutput(const std::shared_ptr<CaptureStreamOutput>& output,
                          StreamOutputType type) override;
  void startCapture(Completion completion) override;
  void stopCapture(Completion completion) override;
  void refresh() override;
  std::shared_ptr<CaptureStream> makeCompanionStream(
      StreamConfiguration configuration, std::weak_ptr<CaptureStreamDelegate> delegate) override;
  const ContentFilter& contentFilter() const override { return filter_; }
  const StreamConfiguration& configuration() const override { return configuration_; }
  long undeliveredFrameCount() const override;

 private:
  struct Registration {
    std::shared_ptr<CaptureStreamOutput> output;
    StreamOutputType type;
    std::shared_ptr<DispatchQueue> queue;
  };

  std::vector<std::shared_ptr<DispatchQueue>> outputQueues() const;  // under mutex_
  void afterOutputsDrain(std::vector<std::shared_ptr<DispatchQueue>> queues,
                         std::function<void()> then);

  const ContentFilter filter_;
  const StreamConfiguration configuration_;
  const std::weak_ptr<CaptureStreamDelegate> delegate_;
  const std::shared_ptr<DispatchQueue> queue_;

  mutable std::mutex mutex_;
  std::vector<Registration> outputs_;
  bool running_ = false;
  bool stopped_ = false;
  int startCalls_ = 0;
  int stopCalls_ = 0;
  int refreshCalls_ = 0;
  std::function<void()> onRefresh_;
  long undelivered_ = 0;
  std::vector<std::shared_ptr<FakeCaptureStream>> companions_;
  std::optional<MediaError> startError_;
  std::optional<MediaError> stopError_;
  bool holdStart_ = false;
  bool holdStop_ = false;
  Completion pendingStart_;
  Completion pendingStop_;
};

}  // namespace quendix
