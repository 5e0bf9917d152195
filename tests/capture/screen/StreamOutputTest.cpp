#include <gtest/gtest.h>

#include "Services/Recording/RecordingEnvironments.h"
#include "capture/screen/StreamOutput.h"
#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "platform/screen_capture/FrameStatus.h"
#include "platform/screen_capture/fake/FakeCaptureStream.h"
#include "platform/video_writer/TestFrames.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"

namespace quendix {

// Reaches the writer-queue step that only the output itself calls.
class StreamOutputTestPeer {
 public:
  static void handleScreenSample(StreamOutput& output, const SampleBuffer& sample) {
    output.handleScreenSample(sample);
  }
};

namespace {

using namespace std::chrono_literals;

// A stream output on a fake writer, a virtual clock and its own writer queue.
// Frames carry host times counted from the clock's start, so pauses read
// from the clock and frame times share one time line.
class StreamOutputTest : public ::testing::Test {
 public:
  void SetUp() override { makeOutput(StreamOutput::Environment{}); }
  void TearDown() override {
    writerQueue->sync([] {});
  }

  void makeOutput(StreamOutput::Environment env) {
    writer = FakeAssetWriter::make();
    VideoOutputSettings settings;
    settings.width = 64;
    settings.height = 36;
    input = std::make_shared<AssetWriterInput>(AssetWriterInput::MediaType::video, settings);
    writer->add(input);
    writer->startWriting();
    writer->startSession(MediaTime::zero());
    env.preparationOverlayDismissed = [this] { return overlayDismissed.load(); };
    env.storeThumbnail = [this](std::vector<std::uint8_t> jpeg) {
      thumbnails.push_back(std::move(jpeg));
    };
    env.currentWriterState = [w = writer] { return std::make_pair(w->status(), w->error()); };
    env.isNonBlockingCaptureEnabled = [this] { return nonBlocking.load(); };
    output = StreamOutput::make(input, writerQueue, env);
  }

  template <typename F>
  auto onWriter(F&& f) {
    return performOn(*writerQueue, std::forward<F>(f));
  }
  void startSession() {
    onWriter([&] { output->setSessionStarted(true); });
  }
  MediaTime host(double seconds) const {
    return MediaTime::fromHostTime(start + std::chrono::duration_cast<Clock::Duration>(
                                               std::chrono::duration<double>(seconds)));
  }
  void moveClockTo(double seconds) {
    clock.advanceTo(start + std::chrono::duration_cast<Clock::Duration>(
                                std::chrono::duration<double>(seconds)));
  }
  SampleBuffer frame(double seconds, FrameStatus status = FrameStatus::complete) {
    return FakeCaptureStream::frame(picture, host(seconds), status);
  }
  void feed(const SampleBuffer& sample) {
    onWriter([&] { StreamOutputTestPeer::handleScreenSample(*output, sample); });
  }
  std::vector<double> written() const {
    std::vector<double> out;
    for (const auto& s : writer->appended()) out.push_back(s.presentationTimeStamp().seconds());
    return out;
  }
  // Lets every armed readiness retry fire, one 5 ms step at a time.
  void runRetries(int steps) {
    for (int i = 0; i < steps; ++i) {
      onWriter([] {});
      clock.advance(5ms);
    }
    onWriter([] {});
  }

  VirtualClock clock;
  ScopedClock scopedClock{clock};
  Clock::TimePoint start = clock.now();
  test::LogCapture log;
  std::shared_ptr<DispatchQueue> writerQueue =
      std::make_shared<DispatchQueue>("ScreenRecorder.AssetWriterQueue");
  std::shared_ptr<FakeAssetWriter> writer;
  std::shared_ptr<AssetWriterInput> input;
  std::shared_ptr<StreamOutput> output;
  std::atomic<bool> overlayDismissed{true};
  std::atomic<bool> nonBlocking{true};
  std::vector<std::vector<std::uint8_t>> thumbnails;
  std::shared_ptr<const PixelBuffer> picture = test::solidNv12(64, 36, 128, 128, 128);
};

TEST_F(StreamOutputTest, AtMostSixScreenSamplesWaitForTheWriterQueueAndEveryLossIsCounted) {
  startSession();
  auto stream = std::make_shared<FakeCaptureStream>(
      ContentFilter::displayExcludingWindows(std::make_shared<CaptureDisplay>(), {}),
      StreamConfiguration{}, std::weak_ptr<CaptureStreamDelegate>());
  DispatchSemaphore gate(0);
  writerQueue->async([&] { gate.wait(); });  // the writer is busy
  for (int i = 0; i < 7; ++i) {
    // The capture's own losses come with the samples after them, refused or not.
    const int missed = i == 1 ? 3 : i == 6 ? 2 : 0;
    output->stream(*stream, frame(i / 60.0).withMissedBefore(missed), StreamOutputType::screen);
  }
  gate.signal();
  auto s = output->snapshot();
  EXPECT_EQ(s.upstreamDrops, 1) << "the seventh sample is refused";
  EXPECT_EQ(s.captureMissed, 5);
  EXPECT_EQ(s.totalFramesWritten, 6) << "the sixth is still queued and written";

  onWriter([&] { output->prepareForCompletion(); });
  EXPECT_EQ(
      log.count({Logger::kWarningLevel,
                 "[STREAM_OUTPUT] 1 frames dropped before the writer (writer queue backlog)"}),
      1u);
  EXPECT_EQ(log.count({Logger::kWarningLevel,
                       "[STREAM_OUTPUT] 5 screen changes not captured (capture stalled or every "
                       "capture buffer in use)"}),
            1u);
  EXPECT_EQ(
      log.count({"METRIC recording.frame_writer.dropped_frames=6.000", "component=StreamOutput"}),
      1u)
      << "the reported drops are every frame the recording lacks";
}

// Slots the capture missed count where the recording had frames to lose:
// not before its session starts (the countdown), nor before the first frame
// it keeps (the video starts there), nor inside a pause.
TEST_F(StreamOutputTest, FramesTheCaptureMissedCountOnlyWhileRecording) {
  feed(frame(0).withMissedBefore(4));  // before the session
  startSession();
  // The session started before the capture's first picture came: the slots
  // its slow first grab took lie before the video, which starts with it.
  feed(frame(0.05).withMissedBefore(5));
  feed(frame(0.1).withMissedBefore(2));
  feed(frame(0.2, FrameStatus::idle).withMissedBefore(1));
  moveClockTo(0.3);
  output->pauseCapturing();
  feed(frame(0.4).withMissedBefore(7));
  moveClockTo(0.5);
  output->resumeCapturing(0.2);
  feed(frame(0.6).withMissedBefore(3));
  EXPECT_EQ(output->snapshot().captureMissed, 6);
}

// An idle sample vouches that the last picture still stands at its time: the
// writer may repeat it that far. A stalled capture sends none, so nothing
// is repeated over a stretch whose pictures were never seen.
TEST_F(StreamOutputTest, AnIdleSampleLetsTheWriterRepeatTheLastPictureUpToItsTimeOnly) {
  startSession();
  feed(frame(10));
  feed(frame(10 + 1 / 60.0));
  EXPECT_FALSE(writer->unchangedThrough().isValid())
      << "pictures alone vouch for nothing after them";
  feed(frame(10.5, FrameStatus::idle));
  EXPECT_NEAR(writer->unchangedThrough().seconds(), 0.5, 1e-6) << "on the recording's time line";
  feed(frame(10.6, FrameStatus::suspended));
  EXPECT_NEAR(writer->unchangedThrough().seconds(), 0.5, 1e-6) << "only an idle sample vouches";

  // While a frame waits for the writer, the idle sample behind it vouches
  // for nothing: the waiting frame comes first.
  writer->setReady(false);
  feed(frame(11));
  feed(frame(11.2, FrameStatus::idle));
  EXPECT_NEAR(writer->unchangedThrough().seconds(), 0.5, 1e-6);
  writer->setReady(true);
  runRetries(1);
  ASSERT_EQ(written().size(), 3u);

  // Across a pause the time line's cut applies. The screen may have changed
  // while paused: after the resume only a picture taken since vouches.
  moveClockTo(12);
  output->pauseCapturing();
  feed(frame(13, FrameStatus::idle));
  moveClockTo(20);
  output->resumeCapturing(8);
  feed(frame(21, FrameStatus::idle));
  EXPECT_NEAR(writer->unchangedThrough().seconds(), 0.5, 1e-6)
      << "the picture from before the pause stands for nothing after it";
  feed(frame(21.5));
  feed(frame(22, FrameStatus::idle));
  EXPECT_NEAR(writer->unchangedThrough().seconds(), 4, 1e-3);
}

// On a busy machine the writer's session starts frames after the first
// picture: those behind it belong to the recording and follow it.
TEST_F(StreamOutputTest, BeforeTheSessionTheFirstCompleteSyncFrameAfterTheOverlayLeadsTheRest) {
  struct Case {
    const char* name;
    bool overlayGone = false;
    SampleBuffer sample;
    bool kept;
  };
  const Case cases[] = {
      {.name = "overlay still up", .sample = frame(1), .kept = false},
      {.name = "idle frame",
       .overlayGone = true,
       .sample = frame(1, FrameStatus::idle),
       .kept = false},
      {.name = "no status at all",
       .overlayGone = true,
       .sample = SampleBuffer::video(picture, host(1)),
       .kept = false},
      {.name = "not a sync frame",
       .overlayGone = true,
       .sample = frame(1).withNotSync(true),
       .kept = false},
      {.name = "invalid buffer",
       .overlayGone = true,
       .sample = SampleBuffer().withFrameStatus(0),
       .kept = false},
      {.name = "complete sync frame", .overlayGone = true, .sample = frame(1), .kept = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeOutput({});
    overlayDismissed = c.overlayGone;
    feed(c.sample);
    auto kept = onWriter([&] { return output->takeBufferedFirstSample(); });
    EXPECT_EQ(kept.has_value(), c.kept);
    EXPECT_EQ(output->snapshot().droppedFrameCount, 0) << "nothing is counted before the session";
  }
  makeOutput({});
  overlayDismissed = true;
  feed(frame(1));
  feed(frame(2));
  feed(frame(2.5, FrameStatus::idle));
  feed(frame(3).withMissedBefore(2));
  startSession();
  onWriter([&] { output->writeBufferedSamples(); });
  EXPECT_EQ(written(), (std::vector<double>{0, 1, 2})) << "the first one leads";
  EXPECT_EQ(output->snapshot().captureMissed, 2);
}

TEST_F(StreamOutputTest, TheFirstWrittenFrameStartsTheTimeLineAndResolvesTheStart) {
  picture = test::solidNv12(1920, 1080, 63, 102, 240);
  std::optional<double> started;
  std::optional<double> firstHost;
  output->setExactStartTime(1'700'000'123.5);
  output->setOnFirstFrameProcessed([&](double s) { firstHost = s; });
  output->setCompletionHandler([&](double t) { started = t; });
  startSession();
  feed(frame(2.0));
  feed(frame(2.25));

  EXPECT_EQ(written(), (std::vector<double>{0.0, 0.25}));
  EXPECT_EQ(started, 1'700'000'123.5);
  EXPECT_EQ(firstHost, host(2.0).seconds());
  EXPECT_FALSE(output->clearCompletionHandler()) << "the start was already resolved";
  ASSERT_EQ(thumbnails.size(), 1u);
  EXPECT_EQ(
      log.count({Logger::kSuccessLevel, "Thumbnail captured locally: 1000x562 (" +
                                            std::to_string(thumbnails[0].size()) + " bytes)"}),
      1u);
  EXPECT_EQ(log.count("TIMESTAMP_SYNC: Called onFirstFrameProcessed with first frame host time: "),
            1u);
}

TEST_F(StreamOutputTest, WithoutAStartTimeTheStartIsTheWallClockOfTheFirstFrame) {
  std::optional<double> started;
  output->setCompletionHandler([&](double t) { started = t; });
  startSession();
  feed(frame(0));
  EXPECT_EQ(started, std::chrono::duration<double>(clock.wallNow().time_since_epoch()).count());
}

TEST_F(StreamOutputTest, APauseIsCutOutAsLongAsItLastedEvenOverAStillScreen) {
  startSession();
  feed(frame(10.0));
  feed(frame(10.5));
  moveClockTo(11.0);
  output->pauseCapturing();
  feed(frame(12.0));  // ignored while paused
  moveClockTo(21.0);
  output->resumeCapturing(10.0);
  feed(frame(21.0));  // a still screen: the first frame after the pause
  feed(frame(21.5));

  // The audio tracks and the events cut the same 10 s: the frames stay in
  // step with them, whatever the distance between the frames around it.
  const std::vector<double> expected{0.0, 0.5, 1.0, 1.5};
  const auto times = written();
  ASSERT_EQ(times.size(), expected.size());
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1e-9) << i;
  auto s = output->snapshot();
  EXPECT_NEAR(s.timeAdjustment.seconds(), 10.0, 1e-9);
  EXPECT_EQ(log.count("Video capture resumed (pause was 10.000s on the host clock)"), 1u);
  EXPECT_EQ(log.count("Video capture resumed with host-time gap compaction: 10.000s"), 1u);
  EXPECT_EQ(log.count("FRAME_WRITE: Repaired non-monotonic PTS"), 0u);
}

TEST_F(StreamOutputTest, TheTrailingFrameRepeatsTheLastPictureUpToTheEnd) {
  struct Case {
    const char* name;
    std::function<void(StreamOutputTest&)> before;
    double end;                  // host seconds
    std::optional<double> kept;  // output seconds of the trailing frame
  };
  const Case cases[] = {
      {"still screen after the last change", [](StreamOutputTest&) {}, 13.0, 3.0},
      {"end within a frame time of the last frame", [](StreamOutputTest&) {}, 10.0 + 1.0 / 60,
       std::nullopt},
      {"stop right after a resume: the unmeasured pause is cut",
       [](StreamOutputTest& t) {
         t.moveClockTo(11.0);
         t.output->pauseCapturing();
         t.moveClockTo(15.0);
         t.output->resumeCapturing(4.0);
       },
       15.2, 1.2},
      {"stop while paused: the video ends at the pause",
       [](StreamOutputTest& t) {
         t.moveClockTo(11.0);
         t.output->pauseCapturing();
         t.moveClockTo(15.0);
         t.output->resumeCapturing(4.0);
       },
       11.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeOutput({});
    startSession();
    feed(frame(10.0));
    c.before(*this);
    auto end = onWriter([&] { return output->appendTrailingFrame(host(c.end)); });
    ASSERT_EQ(end.has_value(), c.kept.has_value());
    if (!c.kept) {
      EXPECT_EQ(writer->appended().size(), 1u);
      continue;
    }
    EXPECT_NEAR(end->seconds(), *c.kept, 1e-9);
    EXPECT_EQ(end->timescale(), 60000);
    auto appended = writer->appended();
    ASSERT_EQ(appended.size(), 2u);
    EXPECT_EQ(appended[1].imageBuffer(), appended[0].imageBuffer()) << "the same picture again";
    EXPECT_EQ(output->snapshot().totalFramesWritten, 1) << "the trailing frame is not counted";
  }
  EXPECT_EQ(log.count("[STREAM_OUTPUT] Kept 3.00s of unchanged screen at the end"), 1u);
}

// A player tells frames apart only a frame time apart: closer ones (the
// first after a cut, a time repeated or going back) move up to it.
TEST_F(StreamOutputTest, FramesCloserThanAFrameTimeMoveToAFrameTimeAfterTheLast) {
  startSession();
  feed(frame(5.0));
  feed(frame(5.5));
  feed(frame(5.5));   // the same time again
  feed(frame(5.25));  // an earlier time
  feed(frame(5.54));  // 2.7 ms after the frame before
  EXPECT_EQ(written(), (std::vector<double>{0.0, 30'000 / 60000.0, 31'000 / 60000.0,
                                            32'000 / 60000.0, 33'000 / 60000.0}));
  EXPECT_EQ(log.count("FRAME_WRITE: Repaired non-monotonic PTS"), 0u);
}

TEST_F(StreamOutputTest, AnEncoderThatIsNotReadyIsAskedAgainEvery5MsFor200Ms) {
  struct Case {
    const char* name;
    bool flag = false;
    int readyAfterRetries;  // -1 = never
    std::size_t written;
    const char* line;
  };
  const Case cases[] = {
      {.name = "gives up after 40 retries",
       .flag = true,
       .readyAfterRetries = -1,
       .written = 0,
       .line = "FRAME_WRITE: Video input not ready after 200.0ms for frame at PTS 0.000s"},
      {.name = "flag off: dropped at the first attempt",
       .readyAfterRetries = -1,
       .written = 0,
       .line = "FRAME_WRITE: Video input not ready after 0.0ms for frame at PTS 0.000s"},
      {.name = "ready again after three retries",
       .flag = true,
       .readyAfterRetries = 3,
       .written = 1,
       .line = nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    makeOutput({});
    nonBlocking = c.flag;
    startSession();
    writer->setReady(false);
    feed(frame(0));
    if (c.readyAfterRetries >= 0) {
      runRetries(c.readyAfterRetries);
      writer->setReady(true);
      runRetries(1);
    } else {
      runRetries(45);
    }
    EXPECT_EQ(writer->appended().size(), c.written);
    auto s = output->snapshot();
    EXPECT_EQ(s.pendingBuffers, 0);
    EXPECT_EQ(s.droppedFrameCount, c.written == 0 ? 1 : 0);
    if (c.line) {
      EXPECT_EQ(log.count({Logger::kErrorLevel, c.line}), 1u);
    }
    if (c.written == 1) {
      EXPECT_EQ(s.maxBackpressureWaitMs, 20.0);
    }
  }
}

TEST_F(StreamOutputTest, AtMost180FramesWaitForTheEncoder) {
  startSession();
  writer->setReady(false);
  for (int i = 0; i < 181; ++i) feed(frame(i / 60.0));
  auto s = output->snapshot();
  EXPECT_EQ(s.pendingBuffers, 180);
  EXPECT_EQ(s.maxPendingBuffersObserved, 181);
  EXPECT_EQ(s.droppedFrameCount, 1);
  writer->setReady(true);
  runRetries(1);
  EXPECT_EQ(writer->appended().size(), 180u);
}

TEST_F(StreamOutputTest, OnlyTheFirstAppendFailureIsReported) {
  struct Case {
    const char* name;
    std::optional<MediaError> writerError;
    std::string domain;
    long code;
  };
  const Case cases[] = {
      {"the writer's error",
       MediaError(MediaError::kWriterDomain, 4,
                  "Couldn't write the video file: No space left on device."),
       MediaError::kWriterDomain, 4},
      {"a writer without an error", std::nullopt, "Quendix.StreamOutput", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    makeOutput({});
    std::vector<MediaError> reported;
    output->setOnOutputError([&](const MediaError& e) { reported.push_back(e); });
    startSession();
    writer->failAppends(2, c.writerError);
    feed(frame(0));
    feed(frame(0.5));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].domain(), c.domain);
    EXPECT_EQ(reported[0].code(), c.code);
    EXPECT_EQ(output->snapshot().droppedFrameCount, 2);
    EXPECT_EQ(log.count("FRAME_WRITE: Append failed for frame at PTS"), 2u);
    EXPECT_EQ(log.count("FRAME_WRITE: Writer Status: 3, Error: "), 2u);
  }
  EXPECT_EQ(log.count("Video frame append failed unexpectedly"), 0u)
      << "None is logged, not the fallback";
  EXPECT_EQ(log.count("FRAME_WRITE: Writer Status: 3, Error: None"), 2u);
}

TEST_F(StreamOutputTest, TheDrainWaitEndsWithTheLastPendingFrameOrItsTimeOut) {
  // Nothing pending: the signal comes at once.
  output->markNoMoreBuffersExpected();
  EXPECT_TRUE(output->waitUntilDrained(5.0));

  // A frame waiting for the encoder when the completion begins, as the
  // recorder begins it: still written, and the signal comes then.
  makeOutput({});
  startSession();
  writer->setReady(false);
  feed(frame(0));
  output->prepareForCompletion();
  output->markNoMoreBuffersExpected();
  auto waiting =
      Task<bool>::detached([o = output](std::stop_token) { return o->waitUntilDrained(5.0); });
  writer->setReady(true);
  runRetries(1);
  EXPECT_TRUE(waiting.value());
  EXPECT_EQ(writer->appended().size(), 1u);
  EXPECT_EQ(output->snapshot().droppedFrameCount, 0);

  // A file thrown away meanwhile (a restart, a cancel) takes nothing more.
  makeOutput({});
  startSession();
  writer->setReady(false);
  feed(frame(0));
  output->prepareForCompletion();
  writer->cancelWriting();
  runRetries(1);
  EXPECT_EQ(output->snapshot().pendingBuffers, 0);
  EXPECT_TRUE(writer->appended().empty());

  // A writer queue that never gets to it: the wait times out.
  makeOutput({});
  DispatchSemaphore gate(0);
  writerQueue->async([&] { gate.wait(); });
  output->markNoMoreBuffersExpected();
  auto timingOut =
      Task<bool>::detached([o = output](std::stop_token) { return o->waitUntilDrained(5.0); });
  while (clock.pendingTimers() == 0) std::this_thread::yield();  // the wait has armed its time-out
  clock.advance(5s);
  EXPECT_FALSE(timingOut.value());
  gate.signal();
  writerQueue->sync([] {});  // the gate outlives the block that waits on it
}

TEST_F(StreamOutputTest, CompletionIsPreparedOnceAndRefusesLaterFrames) {
  startSession();
  feed(frame(0));
  feed(frame(1, FrameStatus::idle));
  moveClockTo(2);
  output->pauseCapturing();
  output->prepareForCompletion();
  output->prepareForCompletion();
  feed(frame(3));
  EXPECT_EQ(writer->appended().size(), 1u);
  EXPECT_FALSE(output->snapshot().isPaused);
  EXPECT_EQ(log.count("[STREAM_OUTPUT] Starting prepareForCompletion..."), 1u);
  EXPECT_EQ(log.count("[STREAM_OUTPUT] prepareForCompletion already prepared \u2014 skipping"), 1u);
  EXPECT_EQ(
      log.count(
          "[STREAM_OUTPUT] Was paused during completion \u2014 no post-resume frames expected"),
      1u);
  EXPECT_EQ(log.count("  - Total frames written: 1"), 1u);
  EXPECT_EQ(log.count("  - Idle/incomplete frames (VFR, not encoder pressure): 1"), 1u);
  EXPECT_EQ(log.count("[STREAM_OUTPUT] Recording completed with no encoder dropped frames "
                      "(idle/incomplete=1, written=1)"),
            1u);
  EXPECT_EQ(
      log.count({"METRIC recording.frame_writer.dropped_frames=0.000", "component=StreamOutput"}),
      1u);
  EXPECT_EQ(log.count({Logger::kSuccessLevel,
                       "[STREAM_OUTPUT] prepareForCompletion completed successfully"}),
            1u);
}

TEST_F(StreamOutputTest, FrameMetricsComeEvery300WrittenFrames) {
  startSession();
  for (int i = 0; i < 299; ++i) feed(frame(i / 60.0));
  EXPECT_EQ(log.count("METRIC recording.frame_writer."), 0u);
  feed(frame(5.0));
  for (const char* name : {"avg_backpressure_ms", "max_backpressure_ms", "max_pending_buffers",
                           "dropped_frames", "idle_or_incomplete_frames"}) {
    EXPECT_EQ(
        log.count({std::string("METRIC recording.frame_writer.") + name, "component=StreamOutput"}),
        1u)
        << name;
  }
}

TEST_F(StreamOutputTest, SettleFramesAfterTheOverlayAreDroppedBeforeTheFirstWrite) {
  StreamOutput::Environment env;
  env.startupCompositorSettleFrames = 2;
  makeOutput(env);
  startSession();
  overlayDismissed = false;
  feed(frame(0));  // overlay still up: refused
  overlayDismissed = true;
  for (int i = 1; i <= 4; ++i) feed(frame(i));
  EXPECT_EQ(written(), (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(output->snapshot().droppedFrameCount, 3);
}

TEST_F(StreamOutputTest, TheRecordingStateGatesFramesAndKeepsTheThumbnail) {
  auto defaults = UserDefaults::inMemory();
  RecordingState state(*defaults);
  RecordingPreferences preferences(*defaults, nullptr, std::nullopt);
  defaults->set(std::string(RecordingPreferences::kNonBlockingCaptureFlag), false);
  auto out = StreamOutput::make(input, writerQueue, recordingStreamEnvironment(state, preferences));
  onWriter([&] { out->setSessionStarted(true); });

  writer->setReady(false);
  onWriter([&] { StreamOutputTestPeer::handleScreenSample(*out, frame(0)); });  // overlay still up
  state.setPreparationOverlayDismissedForCapture(true);
  onWriter([&] {
    StreamOutputTestPeer::handleScreenSample(*out, frame(1));
  });  // flag off: dropped at once, not retried
  EXPECT_EQ(clock.pendingTimers(), 0u);
  writer->setReady(true);
  onWriter([&] { StreamOutputTestPeer::handleScreenSample(*out, frame(2)); });
  // The dropped frame at raw time 1 still started the time line.
  EXPECT_EQ(written(), (std::vector<double>{1.0}));
  EXPECT_EQ(out->snapshot().droppedFrameCount, 2);
  EXPECT_TRUE(state.capturedThumbnailData().has_value());
}

}  // namespace
}  // namespace quendix
