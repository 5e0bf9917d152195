#include <gtest/gtest.h>

#include "foundation/DispatchSemaphore.h"
#include "platform/screen_capture/FrameStatus.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"

namespace quendix {
namespace {

class Recorder : public CaptureStreamOutput, public CaptureStreamDelegate {
 public:
  void stream(CaptureStream&, const SampleBuffer& sample, StreamOutputType type) override {
    EXPECT_TRUE(queue->isCurrent()) << "samples arrive on the output's queue";
    std::lock_guard lock(mutex);
    received.emplace_back(type, sample.frameStatus().value_or(-1));
  }
  void streamDidStopWithError(CaptureStream&, const MediaError& error) override {
    std::lock_guard lock(mutex);
    stopped.push_back(error.errorDescription());
  }
  std::shared_ptr<DispatchQueue> queue = std::make_shared<DispatchQueue>("samples");
  std::mutex mutex;
  std::vector<std::pair<StreamOutputType, std::int64_t>> received;
  std::vector<std::string> stopped;
};

TEST(FakeCaptureStreamTest, DeliversOnTheOutputQueuesAndCompletesOffTheCaller) {
  FakeScreenCaptureProvider provider;
  auto recorder = std::make_shared<Recorder>();
  auto display = std::make_shared<CaptureDisplay>();
  auto stream =
      provider.makeStream(ContentFilter::displayExcludingWindows(display, {}), {}, recorder);
  auto fake = provider.streams().back();
  stream->addStreamOutput(recorder, StreamOutputType::screen, recorder->queue);
  EXPECT_THROW(stream->addStreamOutput(recorder, StreamOutputType::screen, recorder->queue),
               MediaError);

  DispatchSemaphore started(0);
  std::thread::id caller = std::this_thread::get_id();
  stream->startCapture([&](std::optional<MediaError> e) {
    EXPECT_FALSE(e.has_value());
    EXPECT_TRUE(std::this_thread::get_id() != caller) << "completions never run inline";
    started.signal();
  });
  started.wait();
  EXPECT_TRUE(fake->isRunning());

  fake->deliver(FakeCaptureStream::frame(nullptr, MediaTime::make(1, 60), FrameStatus::idle));
  fake->deliver(SampleBuffer::audio(std::make_shared<AudioPcmBuffer>(), MediaTime::make(1, 60)),
                StreamOutputType::audio);  // nobody listens for audio
  fake->stopBySystem(
      MediaError(MediaError::kCaptureDomain, 21, "The recorded display was disconnected."));
  recorder->queue->sync([] {});
  DispatchSemaphore drained(0);
  stream->stopCapture([&](std::optional<MediaError>) { drained.signal(); });
  drained.wait();

  std::lock_guard lock(recorder->mutex);
  ASSERT_EQ(recorder->received.size(), 1u);
  EXPECT_EQ(recorder->received[0].second, static_cast<std::int64_t>(FrameStatus::idle));
  EXPECT_EQ(recorder->stopped,
            (std::vector<std::string>{"The recorded display was disconnected."}));
}

TEST(FakeCaptureStreamTest, AStreamNeedsADisplay) {
  FakeScreenCaptureProvider provider;
  EXPECT_THROW(provider.makeStream(ContentFilter::displayExcludingWindows(nullptr, {}), {}, {}),
               MediaError);
}

}  // namespace
}  // namespace quendix
