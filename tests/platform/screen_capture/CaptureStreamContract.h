#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/screen_capture/CaptureStream.h"
#include "platform/screen_capture/FrameStatus.h"

namespace quendix::test {

// A capture backend together with the content it captures, which the
// contract drives: the fake stream and a thread handing it frames, or the
// X11 stream on a window of a private display.
class CaptureStreamHarness {
 public:
  virtual ~CaptureStreamHarness() = default;
  // Why the backend cannot run here; empty when it can.
  virtual std::string unavailableReason() const { return {}; }
  virtual std::shared_ptr<CaptureStream> makeStream(
      StreamConfiguration configuration, std::weak_ptr<CaptureStreamDelegate> delegate) = 0;
  // The captured content keeps changing until `stopChanging`.
  virtual void startChanging() = 0;
  virtual void stopChanging() = 0;
  // What the stream captures goes away, as a closed window or an unplugged
  // display does.
  virtual void endCapturedContent() = 0;
};

struct CaptureStreamBackend {
  std::string name;
  std::function<std::unique_ptr<CaptureStreamHarness>()> make;
};

inline std::ostream& operator<<(std::ostream& out, const CaptureStreamBackend& backend) {
  return out << backend.name;
}

// The behaviour every CaptureStream promises, run over each backend.
class CaptureStreamContract : public ::testing::TestWithParam<CaptureStreamBackend> {
 public:
  using Clock = std::chrono::steady_clock;

  // Keeps count of the screen samples and of broken promises about them.
  class Output : public CaptureStreamOutput {
   public:
    explicit Output(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}
    void stream(CaptureStream&, const SampleBuffer& sample, StreamOutputType type) override {
      std::lock_guard lock(mutex_);
      if (!queue_->isCurrent()) ++offQueue_;
      if (type != StreamOutputType::screen) return;
      ++samples_;
      const bool complete =
          sample.frameStatus() == static_cast<std::int64_t>(FrameStatus::complete);
      if (complete) ++complete_;
      if (!sample.frameStatus() || complete != (sample.imageBuffer() != nullptr)) ++malformed_;
      if (lastTime_.isValid() && sample.presentationTimeStamp() <= lastTime_) ++outOfOrder_;
      lastTime_ = sample.presentationTimeStamp();
    }
    int samples() const {
      std::lock_guard lock(mutex_);
      return samples_;
    }
    int complete() const {
      std::lock_guard lock(mutex_);
      return complete_;
    }
    void expectWellFormed() const {
      std::lock_guard lock(mutex_);
      EXPECT_EQ(offQueue_, 0) << "samples arrive on the output's queue";
      EXPECT_EQ(malformed_, 0) << "a sample has a status and a picture exactly when complete";
      EXPECT_EQ(outOfOrder_, 0) << "sample times increase";
    }

   private:
    const std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    int samples_ = 0, complete_ = 0, offQueue_ = 0, malformed_ = 0, outOfOrder_ = 0;
    MediaTime lastTime_;
  };

  class Delegate : public CaptureStreamDelegate {
   public:
    explicit Delegate(std::function<int()> samplesSoFar) : samplesSoFar_(std::move(samplesSoFar)) {}
    void streamDidStopWithError(CaptureStream&, const MediaError& error) override {
      std::lock_guard lock(mutex_);
      ++calls_;
      description_ = error.errorDescription();
      samplesAtReport_ = samplesSoFar_();
      onCallerThread_ = onCallerThread_ || std::this_thread::get_id() == caller_;
    }
    int calls() const {
      std::lock_guard lock(mutex_);
      return calls_;
    }
    std::string description() const {
      std::lock_guard lock(mutex_);
      return description_;
    }
    int samplesAtReport() const {
      std::lock_guard lock(mutex_);
      return samplesAtReport_;
    }
    bool ranOnCallerThread() const {
      std::lock_guard lock(mutex_);
      return onCallerThread_;
    }

   private:
    const std::function<int()> samplesSoFar_;
    const std::thread::id caller_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    int calls_ = 0;
    std::string description_;
    int samplesAtReport_ = 0;
    bool onCallerThread_ = false;
  };

  // Counts a completion's calls and keeps what the first one said.
  struct Outcome {
    std::atomic<int> calls{0};
    std::atomic<bool> ready{false};  // set once the first call's fields are written
    std::optional<MediaError> error;
    bool inline_ = false;
    int samplesAtCompletion = 0;
  };

  void SetUp() override {
    harness_ = GetParam().make();
    const std::string reason = harness_->unavailableReason();
    ASSERT_TRUE(reason.empty()) << reason;
  }
  void TearDown() override {
    if (harness_) harness_->stopChanging();
    if (stream_) stop(*stream_);
  }

  static StreamConfiguration configuration() {
    StreamConfiguration config;
    config.minimumFrameInterval = MediaTime::make(1, 30);
    config.queueDepth = 4;
    config.showsCursor = false;
    return config;
  }

  CaptureStream& makeStream(const StreamConfiguration& config = configuration()) {
    stream_ = harness_->makeStream(config, delegate_);
    stream_->addStreamOutput(output_, StreamOutputType::screen, sampleQueue_);
    return *stream_;
  }

  std::shared_ptr<Outcome> call(void (CaptureStream::*operation)(CaptureStream::Completion)) {
    auto outcome = std::make_shared<Outcome>();
    const auto caller = std::this_thread::get_id();
    auto output = output_;
    (stream_.get()->*operation)([outcome, caller, output](std::optional<MediaError> error) {
      if (outcome->calls++ == 0) {
        outcome->error = std::move(error);
        outcome->inline_ = std::this_thread::get_id() == caller;
        outcome->samplesAtCompletion = output->samples();
        outcome->ready = true;
      }
    });
    return outcome;
  }
  std::shared_ptr<Outcome> start() { return call(&CaptureStream::startCapture); }
  std::shared_ptr<Outcome> stop() { return call(&CaptureStream::stopCapture); }
  static void stop(CaptureStream& stream) {
    std::atomic<bool> done{false};
    stream.stopCapture([&done](std::optional<MediaError>) { done = true; });
    waitUntil([&] { return done.load(); });
  }

  static bool waitUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  static bool completed(const std::shared_ptr<Outcome>& outcome) {
    return waitUntil([&] { return outcome->ready.load(); });
  }
  // Long enough for a late sample or a second completion to show up.
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

  void startWithFirstSample() {
    auto started = start();
    ASSERT_TRUE(completed(started));
    ASSERT_FALSE(started->error) << started->error->errorDescription();
    harness_->startChanging();
    ASSERT_TRUE(waitUntil([&] { return output_->complete() >= 3; }))
        << "no pictures came after the start";
  }

  std::unique_ptr<CaptureStreamHarness> harness_;
  std::shared_ptr<DispatchQueue> sampleQueue_ =
      std::make_shared<DispatchQueue>("test.captureContract.samples");
  std::shared_ptr<Output> output_ = std::make_shared<Output>(sampleQueue_);
  std::shared_ptr<Delegate> delegate_ =
      std::make_shared<Delegate>([output = output_] { return output->samples(); });
  std::shared_ptr<CaptureStream> stream_;
};

TEST_P(CaptureStreamContract, StartsOnceThenDeliversPicturesOnTheOutputQueue) {
  StreamConfiguration config = configuration();
  config.queueDepth = 5;
  config.minimumFrameInterval = MediaTime::make(1, 20);
  CaptureStream& stream = makeStream(config);
  EXPECT_EQ(stream.configuration().queueDepth, 5);
  EXPECT_EQ(stream.configuration().minimumFrameInterval, MediaTime::make(1, 20));
  EXPECT_FALSE(stream.configuration().showsCursor);
  EXPECT_THROW(stream.addStreamOutput(output_, StreamOutputType::screen, sampleQueue_), MediaError)
      << "an output is added once per type";

  auto started = start();
  ASSERT_TRUE(completed(started));
  EXPECT_FALSE(started->error.has_value());
  EXPECT_FALSE(started->inline_) << "completions never run inline";
  harness_->startChanging();
  ASSERT_TRUE(waitUntil([&] { return output_->complete() >= 3; }));

  auto again = start();
  ASSERT_TRUE(completed(again));
  EXPECT_TRUE(again->error.has_value()) << "a stream starts once";
  EXPECT_FALSE(again->inline_);
  EXPECT_GE(output_->complete(), 3) << "the refused start left the stream running";
  EXPECT_EQ(stream.configuration().queueDepth, 5) << "the stream keeps its configuration";

  settle();
  EXPECT_EQ(started->calls, 1);
  EXPECT_EQ(again->calls, 1);
  EXPECT_EQ(delegate_->calls(), 0);
  output_->expectWellFormed();
}

TEST_P(CaptureStreamContract, StopCompletesOnceAndNothingArrivesAfterIt) {
  CaptureStream& stream = makeStream();
  ASSERT_NO_FATAL_FAILURE(startWithFirstSample());

  auto stopped = stop();  // while the content still changes
  ASSERT_TRUE(completed(stopped));
  EXPECT_FALSE(stopped->error.has_value());
  EXPECT_FALSE(stopped->inline_);
  settle();
  EXPECT_EQ(output_->samples(), stopped->samplesAtCompletion);
  EXPECT_EQ(stopped->calls, 1);

  // A stopped stream is done: it neither starts again nor takes outputs,
  // and its delegate hears nothing of a stop that was asked for, nor of the
  // content going away afterwards.
  auto restarted = start();
  ASSERT_TRUE(completed(restarted));
  EXPECT_TRUE(restarted->error.has_value());
  auto other = std::make_shared<Output>(sampleQueue_);
  EXPECT_THROW(stream.addStreamOutput(other, StreamOutputType::screen, sampleQueue_), MediaError);
  auto stoppedAgain = stop();
  ASSERT_TRUE(completed(stoppedAgain));
  harness_->stopChanging();
  harness_->endCapturedContent();
  settle();
  EXPECT_EQ(stoppedAgain->calls, 1);
  EXPECT_EQ(stopped->calls, 1);
  EXPECT_EQ(restarted->calls, 1);
  EXPECT_EQ(output_->samples(), stopped->samplesAtCompletion);
  EXPECT_EQ(other->samples(), 0);
  EXPECT_EQ(delegate_->calls(), 0);
  output_->expectWellFormed();
}

TEST_P(CaptureStreamContract, AStopFromOutsideIsReportedOnceAndEndsDelivery) {
  makeStream();
  ASSERT_NO_FATAL_FAILURE(startWithFirstSample());

  harness_->endCapturedContent();
  ASSERT_TRUE(waitUntil([&] { return delegate_->calls() > 0; })) << "the delegate was never told";
  settle();
  EXPECT_EQ(delegate_->calls(), 1);
  EXPECT_FALSE(delegate_->description().empty());
  EXPECT_FALSE(delegate_->ranOnCallerThread());
  EXPECT_EQ(output_->samples(), delegate_->samplesAtReport()) << "a sample came after the report";

  // The owner still stops it, as it would any stream; that completes once.
  auto stopped = stop();
  ASSERT_TRUE(completed(stopped));
  settle();
  EXPECT_EQ(stopped->calls, 1);
  EXPECT_EQ(delegate_->calls(), 1);
  output_->expectWellFormed();
}

}  // namespace quendix::test
