#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "capture/screen/ScreenCaptureRecorder.h"
#include "capture/screen/ScreenRecordingError.h"
#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "platform/screen_capture/fake/FakeScreenCaptureProvider.h"
#include "platform/video_writer/TestFrames.h"
#include "platform/video_writer/fake/FakeAssetWriter.h"
#include "recording_files/ProcessExecutableLookup.h"
#include "recording_files/TempFileManager.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"
#include "support/MachineProcesses.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

double wallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string message(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ScreenRecordingError& e) {
    return e.debugDescription();
  } catch (const Error& e) {
    return e.errorDescription();
  } catch (...) {
    return "?";
  }
}

// A writer whose finish calls back only after `delay`, to show the watchdog.
class SlowFinishingWriter final : public AssetWriter {
 public:
  SlowFinishingWriter(std::shared_ptr<FakeAssetWriter> inner, std::chrono::milliseconds delay)
      : inner_(std::move(inner)), delay_(delay) {}
  const std::filesystem::path& outputURL() const override { return inner_->outputURL(); }
  AssetWriterStatus status() const override { return inner_->status(); }
  std::optional<MediaError> error() const override { return inner_->error(); }
  void setShouldOptimizeForNetworkUse(bool v) override {
    inner_->setShouldOptimizeForNetworkUse(v);
  }
  void setMovieFragmentInterval(MediaTime t) override { inner_->setMovieFragmentInterval(t); }
  bool canAdd(const AssetWriterInput& input) const override { return inner_->canAdd(input); }
  void add(std::shared_ptr<AssetWriterInput> input) override { inner_->add(std::move(input)); }
  bool startWriting() override { return inner_->startWriting(); }
  void startSession(MediaTime t) override { inner_->startSession(t); }
  void endSession(MediaTime t) override { inner_->endSession(t); }
  void cancelWriting() override { inner_->cancelWriting(); }
  void finishWriting(std::function<void()> completion) override {
    std::thread([inner = inner_, delay = delay_, completion] {
      std::this_thread::sleep_for(delay);
      inner->finishWriting(completion);
    }).detach();
  }

 private:
  std::shared_ptr<FakeAssetWriter> inner_;
  std::chrono::milliseconds delay_;
};

// A recorder over the fake capture provider and fake writers, with the
// recording's temporary folder in a folder of the test's own. Time-outs are
// shortened; the main queue runs on the test thread.
class ScreenCaptureRecorderTest : public ::testing::Test {
 public:
  void SetUp() override {
    defaults->set(std::string(RecordingState::kRecordingIdKey), std::string("rec-1"));
    auto display = std::make_shared<CaptureDisplay>();
    display->displayID = 1;
    display->frame = {0, 0, 320, 180};
    display->pixelWidth = 640;
    display->pixelHeight = 360;
    display->isPrimary = true;
    provider.setContent({.displays = {display}, .windows = {}, .applications = {}});
    provider.setScreenFrames({display->frame});
  }
  void TearDown() override {
    recorder.reset();
    std::filesystem::remove_all(folder);
  }

  ScreenCaptureRecorder::Environment environment() {
    ScreenCaptureRecorder::Environment env(provider, writerFactory, state, *tempFiles, *settings);
    env.updateVideoStartTimestamp = [this](double s) { firstFrameHostTime = s; };
    env.resumeEvents = [this](std::optional<double> d) {
      std::lock_guard lock(mutex);
      eventResumes.push_back(d);
    };
    env.startEventListening = [this](const Rect&, const Rect&, double start) {
      std::lock_guard lock(mutex);
      listeningStarts.push_back(start);
    };
    env.firstFrameTimeout = 400ms;
    env.stopTimeoutSeconds = 1.0;
    env.finishWritingWatchdog = 200ms;
    return env;
  }
  ScreenCaptureRecorder::Target target(std::optional<Rect> region = std::nullopt) {
    ScreenCaptureRecorder::Target t;
    t.displayId = 1;
    t.captureRegion = region;
    return t;
  }
  void makeRecorder() { recorder = ScreenCaptureRecorder::make(environment(), target()); }

  std::shared_ptr<FakeCaptureStream> stream(std::size_t index) {
    return provider.streams().at(index);
  }
  std::shared_ptr<FakeCaptureStream> latestStream() { return provider.streams().back(); }
  std::shared_ptr<FakeAssetWriter> writer(std::size_t index) {
    std::lock_guard lock(mutex);
    return writers.at(index);
  }
  void deliver(std::size_t streamIndex) {
    stream(streamIndex)->deliver(FakeCaptureStream::frame(picture, MediaTime::hostNow()));
  }
  // Frames every 20 ms on `streamIndex` until the first writer holds
  // `count`, however slowly a loaded machine writes them; false when it
  // never does.
  bool deliverUntilWritten(std::size_t streamIndex, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (writer(0)->appended().size() < count && std::chrono::steady_clock::now() < deadline) {
      deliver(streamIndex);
      loop.runUntil([] { return false; }, 20ms);
    }
    return writer(0)->appended().size() >= count;
  }
  // Frames every 20 ms on `streamIndex` for `span`.
  void deliverFor(std::size_t streamIndex, std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      deliver(streamIndex);
      loop.runUntil([] { return false; }, 20ms);
    }
  }

  ScreenCaptureRecorder::StartResult startAndWait(bool withFrames = true) {
    std::atomic<int> calls{0};
    ScreenCaptureRecorder::StartResult result;
    recorder->start([&](ScreenCaptureRecorder::StartResult r) {
      result = r;
      ++calls;
    });
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
      if (withFrames && latestStream()->isRunning()) deliver(provider.streams().size() - 1);
      loop.runUntil([&] { return calls > 0; }, 20ms);
    }
    EXPECT_EQ(calls.load(), 1);
    return result;
  }

  ScreenCaptureRecorder::CompletionResult completeAndWait() {
    std::optional<ScreenCaptureRecorder::CompletionResult> result;
    recorder->complete([&](ScreenCaptureRecorder::CompletionResult r) { result = r; });
    EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); }, 10s));
    return result.value_or(ScreenCaptureRecorder::CompletionResult{});
  }

  MainLoop loop;
  test::LogCapture log;
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("screen-recorder-test-" + std::to_string(::getpid()));
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::unique_ptr<UserDefaults> settings = UserDefaults::inMemory();
  RecordingState state{*defaults};
  std::unique_ptr<TempFileManager> tempFiles =
      std::make_unique<TempFileManager>(folder, nullptr, test::machineProcesses());
  FakeScreenCaptureProvider provider;
  std::mutex mutex;
  std::vector<std::shared_ptr<FakeAssetWriter>> writers;
  std::chrono::milliseconds finishDelay{0};
  AssetWriterFactory writerFactory = [this](const std::filesystem::path& url,
                                            AssetWriter::FileType) {
    auto w = FakeAssetWriter::make(url);
    std::lock_guard lock(mutex);
    writers.push_back(w);
    if (finishDelay.count() > 0)
      return std::shared_ptr<AssetWriter>(std::make_shared<SlowFinishingWriter>(w, finishDelay));
    return std::shared_ptr<AssetWriter>(w);
  };
  std::vector<std::optional<double>> eventResumes;
  std::vector<double> listeningStarts;
  std::atomic<double> firstFrameHostTime{0};
  std::shared_ptr<const PixelBuffer> picture = test::solidNv12(64, 36, 128, 128, 128);
  std::shared_ptr<ScreenCaptureRecorder> recorder;
};

TEST_F(ScreenCaptureRecorderTest, ConstructionNeedsTheRecordingIdAndSizesTheEncoderFromTheRegion) {
  defaults->removeObject(std::string(RecordingState::kRecordingIdKey));
  try {
    makeRecorder();
    FAIL() << "construction without a recording id";
  } catch (const ScreenRecordingError& e) {
    EXPECT_EQ(e.debugDescription(), "Could not find recordingId to create file");
  }
  EXPECT_TRUE(writers.empty());

  defaults->set(std::string(RecordingState::kRecordingIdKey), std::string("rec-1"));
  recorder = ScreenCaptureRecorder::make(environment(), target(Rect{10, 10, 200, 100}));
  EXPECT_EQ(recorder->displayScaleFactor(), 2);
  EXPECT_EQ(recorder->encoderTargetSize().width, 200);
  EXPECT_EQ(recorder->encoderTargetSize().height, 100);
  EXPECT_EQ(recorder->videoOutputURL().filename(), "video.mp4");
  EXPECT_EQ(writer(0)->status(), AssetWriterStatus::writing);
  EXPECT_FALSE(stream(0)->isRunning()) << "construction does not start the stream";
  EXPECT_EQ(recorder->recordedDuration(), 0);

  // A recorder let go while writing gives its file up.
  recorder.reset();
  EXPECT_TRUE(
      loop.runUntil([&] { return writer(0)->status() == AssetWriterStatus::cancelled; }, 2s));
}

TEST_F(ScreenCaptureRecorderTest, TheFirstWrittenFrameResolvesTheStartOnceWithTheCallTime) {
  makeRecorder();
  const double before = wallNow();
  std::atomic<int> calls{0};
  ScreenCaptureRecorder::StartResult result;
  std::thread::id thread;
  recorder->start([&](ScreenCaptureRecorder::StartResult r) {
    result = r;
    thread = std::this_thread::get_id();
    ++calls;
  });
  ASSERT_TRUE(loop.runUntil([&] { return stream(0)->isRunning(); }, 2s));
  // Three frames of one moment: the first is written at time 0, any other
  // that comes after the session started a frame time after the one before.
  const auto moment = MediaTime::hostNow();
  for (int i = 0; i < 3; ++i) stream(0)->deliver(FakeCaptureStream::frame(picture, moment));
  ASSERT_TRUE(loop.runUntil([&] { return calls > 0; }, 2s));
  recorder->streamOutput()->snapshot();  // the frames' appends have run
  const auto& appended = writer(0)->appended();
  ASSERT_GE(appended.size(), 1u);
  EXPECT_EQ(appended[0].presentationTimeStamp().seconds(), 0);
  for (std::size_t i = 1; i < appended.size(); ++i) {
    EXPECT_NEAR(
        (appended[i].presentationTimeStamp() - appended[i - 1].presentationTimeStamp()).seconds(),
        1.0 / 60, 1e-4);
  }
  ASSERT_TRUE(result.startTime);
  EXPECT_GE(*result.startTime, before);
  EXPECT_LE(*result.startTime, before + 0.1) << "the call's time, not the frame's";
  EXPECT_EQ(thread, std::this_thread::get_id()) << "delivered on the main queue";
  EXPECT_EQ(state.videoFirstFrameHostTime(), firstFrameHostTime.load());

  loop.runUntil([] { return false; }, 600ms);  // past the first-frame check
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(ScreenCaptureRecorderTest, AFailedStartIsReportedOnceWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(ScreenCaptureRecorderTest&)> script;
    std::string expected;
  };
  const Case cases[] = {
      {"writer cancelled before the start",
       [](ScreenCaptureRecorderTest& t) { t.writer(0)->cancelWriting(); },
       "Asset writer not in writing state: 4"},
      {"capture does not start",
       [](ScreenCaptureRecorderTest& t) {
         t.latestStream()->failStart(MediaError(MediaError::kCaptureDomain, 7, "display is gone"));
       },
       "display is gone"},
      {"no frame in time", [](ScreenCaptureRecorderTest&) {},
       "Timeout waiting for first sample buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeRecorder();
    c.script(*this);
    auto result = startAndWait(/*withFrames=*/false);
    EXPECT_FALSE(result.startTime);
    EXPECT_EQ(message(result.error), c.expected);
    // A frame after the failure changes nothing.
    if (latestStream()->isRunning()) deliver(provider.streams().size() - 1);
    recorder->cancel();
    recorder.reset();
    loop.runUntil([] { return false; }, 400ms);
    std::lock_guard lock(mutex);
    writers.clear();
  }
}

TEST_F(ScreenCaptureRecorderTest, AStopWhilePausedEndsTheVideoAtThePause) {
  makeRecorder();
  ASSERT_TRUE(startAndWait().startTime);
  deliverFor(0, 300ms);
  recorder->pause();
  recorder->pause();  // the first pause's start is kept
  const double atPause = recorder->recordedDuration();
  deliverFor(0, 400ms);  // frames of the pause are not written
  EXPECT_NEAR(recorder->recordedDuration(), atPause, 0.02) << "stands still during a pause";

  auto result = completeAndWait();
  ASSERT_TRUE(result.videoURL) << message(result.error);
  EXPECT_EQ(result.videoURL->filename(), "video.mp4");
  const double end = writer(0)->sessionEnd().seconds();
  EXPECT_GT(end, 0.2);
  EXPECT_LT(end, atPause + 0.1) << "the paused time is not part of the video";
  ASSERT_EQ(eventResumes.size(), 1u);
  ASSERT_TRUE(eventResumes[0]);
  EXPECT_GE(*eventResumes[0], 0.35) << "the events are told the pause's length";
  EXPECT_EQ(writer(0)->status(), AssetWriterStatus::completed);
}

TEST_F(ScreenCaptureRecorderTest, ResumedRecordingExcludesThePauseFromItsDuration) {
  makeRecorder();
  ASSERT_TRUE(startAndWait().startTime);
  recorder->resume();  // without a pause: nothing
  EXPECT_TRUE(eventResumes.empty());
  recorder->pause();
  loop.runUntil([] { return false; }, 300ms);
  recorder->resume();
  const double d = recorder->recordedDuration();
  loop.runUntil([] { return false; }, 200ms);
  EXPECT_NEAR(recorder->recordedDuration() - d, 0.2, 0.1);
  ASSERT_EQ(eventResumes.size(), 1u);
  EXPECT_NEAR(eventResumes[0].value_or(0), 0.3, 0.1);
  EXPECT_NEAR(recorder->streamOutput()->snapshot().timeAdjustment.seconds(),
              eventResumes[0].value_or(0), 1e-6)
      << "the video cuts the very span the events cut";
}

// The screen changes while the recording is paused and stands still after
// the resume. The stream is asked for a new picture at the resume, and until
// one comes the still screen's idle samples vouch for nothing: a repeat of
// the last picture from before the pause would show what is gone.
TEST_F(ScreenCaptureRecorderTest, AResumeWaitsForANewPictureOfTheScreen) {
  makeRecorder();
  ASSERT_TRUE(startAndWait().startTime);
  stream(0)->deliver(FakeCaptureStream::frame(nullptr, MediaTime::hostNow(), FrameStatus::idle));
  ASSERT_TRUE(loop.runUntil([&] { return writer(0)->unchangedThrough().isValid(); }, 2s));
  const double vouched = writer(0)->unchangedThrough().seconds();
  const auto changed = test::solidNv12(64, 36, 235, 128, 128);

  recorder->pause();
  stream(0)->deliver(FakeCaptureStream::frame(changed, MediaTime::hostNow()));  // left out
  loop.runUntil([] { return false; }, 20ms);
  EXPECT_EQ(stream(0)->refreshCalls(), 0);
  recorder->resume();
  EXPECT_EQ(stream(0)->refreshCalls(), 1) << "the resume asks for a new picture";
  const auto later = [](double seconds) {
    return MediaTime::hostNow() + MediaTime::makeWithSeconds(seconds, MediaTime::kHostTimescale);
  };
  stream(0)->deliver(FakeCaptureStream::frame(nullptr, later(0.1), FrameStatus::idle));
  stream(0)->deliver(FakeCaptureStream::frame(changed, later(0.15)));
  ASSERT_TRUE(loop.runUntil(
      [&] {
        const auto appended = writer(0)->appended();
        return !appended.empty() && appended.back().imageBuffer() == changed;
      },
      2s))
      << "the new picture is written";
  EXPECT_EQ(writer(0)->unchangedThrough().seconds(), vouched)
      << "an idle sample after the resume vouched for the picture from before the pause";
  stream(0)->deliver(FakeCaptureStream::frame(nullptr, later(0.3), FrameStatus::idle));
  EXPECT_TRUE(loop.runUntil(
      [&] {
        return writer(0)->unchangedThrough() > writer(0)->appended().back().presentationTimeStamp();
      },
      2s))
      << "the new picture is vouched for again";
}

TEST_F(ScreenCaptureRecorderTest, AStopThatNeverCallsBackStillFinishesTheFile) {
  makeRecorder();
  ASSERT_TRUE(startAndWait().startTime);
  deliverFor(0, 100ms);
  stream(0)->holdStop();
  auto result = completeAndWait();
  ASSERT_TRUE(result.videoURL) << message(result.error);
  EXPECT_EQ(writer(0)->status(), AssetWriterStatus::completed);
  EXPECT_EQ(log.count({Logger::kErrorLevel,
                       "[RECORDING_COMPLETION] Timeout waiting for stream capture to stop"}),
            1u);
  EXPECT_EQ(log.count({Logger::kWarningLevel,
                       "[RECORDING_COMPLETION] Stream stop failed (Timed out waiting for stream "
                       "capture to stop) — finalizing what was captured anyway"}),
            1u);
  // A stop that reports after the time-out changes nothing.
  stream(0)->completeStop();
  loop.runUntil([] { return false; }, 100ms);
  EXPECT_EQ(writer(0)->status(), AssetWriterStatus::completed);
}

TEST_F(ScreenCaptureRecorderTest, AFinishThatTakesLongIsLoggedAndStillAwaited) {
  finishDelay = 600ms;
  makeRecorder();
  ASSERT_TRUE(startAndWait().startTime);
  deliverFor(0, 100ms);
  auto result = completeAndWait();
  ASSERT_TRUE(result.videoURL) << message(result.error);
  EXPECT_EQ(writer(0)->status(), AssetWriterStatus::completed);
  EXPECT_EQ(log.count({Logger::kWarningLevel, "finishWriting has not completed after 0.2s"}), 1u);
}

TEST_F(ScreenCaptureRecorderTest, CompletingACancelledWriterFailsBeforeReturning) {
  makeRecorder();
  ASSERT_TRUE(startAndWait().startTime);
  writer(0)->cancelWriting();
  std::optional<std::string> failure;
  recorder->complete(
      [&](ScreenCaptureRecorder::CompletionResult r) { failure = message(r.error); });
  EXPECT_EQ(failure, "Asset writer already cancelled, cannot complete recording");
}

TEST_F(ScreenCaptureRecorderTest, ASystemStopIsReportedOnceAndResumedIntoTheSameFile) {
  makeRecorder();
  std::atomic<int> reports{0};
  recorder->setOnStreamStopped([&](const MediaError&) { ++reports; });
  ASSERT_TRUE(startAndWait().startTime);
  deliverFor(0, 200ms);
  const auto framesBefore = writer(0)->appended().size();

  const MediaError gone(MediaError::kCaptureDomain, 3, "the window went away");
  stream(0)->stopBySystem(gone);
  stream(0)->stopBySystem(gone);
  ASSERT_TRUE(loop.runUntil([&] { return reports.load() > 0; }, 10s));
  EXPECT_EQ(reports.load(), 1);
  EXPECT_EQ(log.count({Logger::kErrorLevel,
                       "RECORDING_FAILURE: Screen capture stopped the stream: the window went "
                       "away"}),
            1u);

  recorder->resumeAfterSystemStop();
  ASSERT_EQ(provider.streams().size(), 2u);
  EXPECT_TRUE(stream(1)->isRunning());
  EXPECT_EQ(stream(0)->outputCount(StreamOutputType::screen), 0u);
  recorder->resumeAfterSystemStop();  // not stopped any more: nothing
  EXPECT_EQ(provider.streams().size(), 2u);
  EXPECT_TRUE(deliverUntilWritten(1, framesBefore + 4)) << "the new stream writes on";

  auto result = completeAndWait();
  ASSERT_TRUE(result.videoURL) << message(result.error);
  EXPECT_EQ(result.videoURL->filename(), "video.mp4");
  EXPECT_EQ(writers.size(), 1u) << "one file for both streams";
  EXPECT_EQ(stream(0)->stopCalls(), 0) << "the dead stream is not stopped";
  EXPECT_EQ(stream(1)->stopCalls(), 1);
}

TEST_F(ScreenCaptureRecorderTest, ARestartWritesANewFileAndCountsFromZero) {
  makeRecorder();
  ASSERT_TRUE(startAndWait().startTime);
  deliverFor(0, 300ms);
  recorder->pause();
  state.setCapturedThumbnailData(std::vector<std::uint8_t>{1, 2, 3});

  const double before = std::floor(wallNow());
  recorder->restart();
  const double after = std::floor(wallNow());
  const std::string name = recorder->videoOutputURL().filename().string();
  ASSERT_EQ(name.rfind("video-restarted-", 0), 0u) << name;
  ASSERT_EQ(name.substr(name.size() - 4), ".mp4");
  const double seconds = std::stod(name.substr(16, name.size() - 20));
  EXPECT_TRUE(seconds == before || seconds == after) << name;
  EXPECT_EQ(name.find('.'), name.size() - 4) << "whole seconds only";

  EXPECT_EQ(writer(0)->status(), AssetWriterStatus::cancelled) << "the old file is given up";
  EXPECT_FALSE(recorder->isPaused()) << "a pause from before the restart is forgotten";
  EXPECT_FALSE(state.capturedThumbnailData());
  ASSERT_TRUE(recorder->videoStartTimestamp());
  EXPECT_LT(recorder->recordedDuration(), 0.2);
  ASSERT_EQ(listeningStarts.size(), 1u);
  EXPECT_EQ(listeningStarts[0], *recorder->videoStartTimestamp());

  deliverFor(1, 200ms);
  ASSERT_FALSE(writer(1)->appended().empty());
  EXPECT_EQ(writer(1)->appended()[0].presentationTimeStamp().seconds(), 0)
      << "no warm-up after a restart";
  auto result = completeAndWait();
  ASSERT_TRUE(result.videoURL) << message(result.error);
  EXPECT_EQ(result.videoURL->filename().string(), name);
}

TEST_F(ScreenCaptureRecorderTest, CancelAfterASystemStopOnlyCancelsTheWriter) {
  makeRecorder();
  ASSERT_TRUE(startAndWait().startTime);
  stream(0)->stopBySystem(MediaError(MediaError::kCaptureDomain, 3, "gone"));
  loop.runUntil([&] { return recorder->streamStoppedBySystem(); }, 1s);
  recorder->cancel();
  loop.runUntil([&] { return writer(0)->status() == AssetWriterStatus::cancelled; }, 1s);
  EXPECT_EQ(writer(0)->status(), AssetWriterStatus::cancelled);
  EXPECT_EQ(stream(0)->stopCalls(), 0);
}

}  // namespace
}  // namespace quendix
