#include "capture/audio/MicrophoneRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "capture/audio/MicrophoneFixture.h"
#include "support/LogCapture.h"
#include "foundation/Clock.h"

namespace quendix {
namespace {

using Kind = AudioRecordingError::Kind;
using Case = AudioRecordingState::Case;
using test::MicrophoneFixture;

class MicrophoneRecorderTest : public MicrophoneFixture {};

Kind kindOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const AudioRecordingError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "nothing thrown";
  return Kind::microphoneNotFound;
}

// Holds every file close until released, after leaving some bytes in the
// file as a partly written container would.
struct CloseGate {
  explicit CloseGate(FakeAudioFileWriterFactory& writers) {
    writers.setCloseHook([this](const std::filesystem::path& path) {
      std::ofstream(path, std::ios::binary) << "partial";
      ++waiting;
      released.wait();
    });
  }
  void release() { open.set_value(); }
  std::promise<void> open;
  std::shared_future<void> released = open.get_future().share();
  std::atomic<int> waiting{0};
};

TEST_F(MicrophoneRecorderTest, WritesOnlyArmedSlicesAndHandsBothTracksOver) {
  auto recorder = makeRecorder();
  recorder->prepareForRecording();
  recorder->warmUp(5);
  EXPECT_EQ(recorder->state(), Case::recording);
  ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, 1000)));
  EXPECT_EQ(writers.record(spokenPath())->framesWritten, 0u) << "disarmed slices are dropped";
  EXPECT_FALSE(state.companionTimelineStartMediaTime());

  ASSERT_TRUE(recorder->armAndWait(2));
  EXPECT_TRUE(recorder->armAndWait(2)) << "arming twice keeps the arm";
  ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, 1000)));
  EXPECT_TRUE(recorder->waitForFirstSample(5));
  EXPECT_TRUE(state.companionTimelineStartMediaTime()) << "the first armed slice anchors the time line";
  EXPECT_EQ(recorder->currentSampleTime(), 480);

  recorder->prepareForCompletion();
  const auto tracks = recorder->complete();
  ASSERT_TRUE(tracks);
  EXPECT_EQ(tracks->spokenURL, spokenPath());
  EXPECT_EQ(tracks->microphoneURL, microphonePath());
  for (const auto& path : {spokenPath(), microphonePath()}) {
    const auto record = writers.record(path);
    EXPECT_TRUE(record->closed);
    EXPECT_EQ(record->framesWritten, 480u) << path;
  }
  EXPECT_EQ(recorder->state(), Case::idle);
  EXPECT_EQ(recorder->complete(), tracks) << "a second completion gives the same tracks";
  EXPECT_TRUE(loop.runUntil([&] { return delegate->started == 1 && delegate->stopped == 1; }));
}

TEST_F(MicrophoneRecorderTest, ALeadSilenceAlignsTheFirstSliceWithTheCompanionTimeLine) {
  struct Case {
    const char* name;
    std::optional<double> startBefore;  // seconds before the first armed slice
    std::uint64_t afterFirst;           // frames in each track after the first slice
  };
  const Case cases[] = {
      {"no start yet: this slice sets it", std::nullopt, 100},
      {"0.05 s", 0.05, 2400 + 100},
      {"0.1 s", 0.1, 4800 + 100},
      {"12 s: at most 5 s", 12, 240'000 + 100},
      {"start after the slice: its sound is cut off", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;  // no log file: its writer would read the clock after the test
    VirtualClock clock;
    ScopedClock scoped(clock);
    state.setCompanionTimelineStartMediaTime(std::nullopt);
    const double sliceTime = clock.hostTimeSeconds();
    if (c.startBefore) state.setCompanionTimelineStartMediaTime(sliceTime - *c.startBefore);
    auto recorder = armedRecorder();
    ASSERT_TRUE(deliver(std::vector<std::int16_t>(100, 5)));
    EXPECT_EQ(writers.record(spokenPath())->framesWritten, c.afterFirst);
    EXPECT_EQ(writers.record(microphonePath())->framesWritten, c.afterFirst);
    EXPECT_EQ(*state.companionTimelineStartMediaTime(), sliceTime - c.startBefore.value_or(0));
    ASSERT_TRUE(deliver(std::vector<std::int16_t>(100, 5)));
    EXPECT_EQ(writers.record(spokenPath())->framesWritten, c.afterFirst ? c.afterFirst + 100 : 0)
        << "once per file set";
    const int stopped = delegate->stopped;
    recorder->cancel();
    ASSERT_TRUE(loop.runUntil([&] { return delegate->stopped > stopped; }));
    recorder.reset();
  }
}

TEST_F(MicrophoneRecorderTest, TheTimeLineStartsWhereTheFirstSliceWasCapturedNotWhereItArrived) {
  test::LogCapture log;
  VirtualClock clock;
  ScopedClock scoped(clock);
  const double arrived = clock.hostTimeSeconds();
  const double captured = arrived - 0.25;  // what the capture latency took
  for (const bool startSetBefore : {false, true}) {
    SCOPED_TRACE(startSetBefore ? "another track started 0.1 s before the arrival"
                                : "no start yet");
    state.setCompanionTimelineStartMediaTime(std::nullopt);
    if (startSetBefore) state.setCompanionTimelineStartMediaTime(arrived - 0.1);
    auto recorder = armedRecorder();
    ASSERT_TRUE(deliver(std::vector<std::int16_t>(100, 5), captured));
    EXPECT_EQ(*state.companionTimelineStartMediaTime(), startSetBefore ? arrived - 0.1 : captured);
    EXPECT_EQ(writers.record(microphonePath())->framesWritten, startSetBefore ? 0u : 100u)
        << "sound captured before the start is not in the track";
    const int stopped = delegate->stopped;
    recorder->cancel();
    ASSERT_TRUE(loop.runUntil([&] { return delegate->stopped > stopped; }));
    recorder.reset();
  }
}

// Slices of 10 ms whose capture times the server's reports give with an
// error: the first estimate's own, then a jitter of up to 8 ms. Two clicks
// must land in the track where they were captured against the time line's
// start, and where the offset sent for the microphone puts them against the
// video.
TEST_F(MicrophoneRecorderTest, TheTrackFollowsTheReportsPastAWrongFirstEstimateAndIgnoresTheirJitter) {
  struct Case {
    const char* name;
    double firstError;           // seconds
    double toleranceMs;          // of the clicks' places
    bool everyFrameWrittenOnce;  // no silence, nothing dropped
  };
  const Case cases[] = {
      {"first estimate right: jitter changes nothing", 0, 0.03, true},
      {"first estimate 86 ms late", 0.086, 8, false},
      {"first estimate 40 ms early", -0.040, 8, false},
  };
  constexpr double kJitter[] = {0.004, -0.003, 0.008, -0.008, 0, 0.006, -0.005};
  constexpr int kSlices = 300;
  constexpr int kClicks[] = {20, 250};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    VirtualClock clock;
    ScopedClock scoped(clock);
    state.setCompanionTimelineStartMediaTime(std::nullopt);
    state.microphoneWasEnabledForSession = true;
    auto recorder = armedRecorder();
    const double first = clock.hostTimeSeconds() - 0.05;
    state.setVideoFirstFrameHostTime(first + 0.03);
    for (int i = 0; i < kSlices; ++i) {
      const bool click = std::find(std::begin(kClicks), std::end(kClicks), i) != std::end(kClicks);
      const double error = i == 0 ? c.firstError : kJitter[i % 7];
      ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, click ? 1000 : 0), first + i * 0.01 + error));
    }
    const auto record = writers.record(microphonePath());
    if (c.everyFrameWrittenOnce) {
      EXPECT_EQ(record->framesWritten, kSlices * 480u);
    }
    // The clicks' places in the track, in seconds.
    std::vector<double> heard;
    const auto* samples = reinterpret_cast<const std::int16_t*>(record->bytes.data());
    const std::size_t count = record->bytes.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
      if (samples[i] != 0 && (i == 0 || samples[i - 1] == 0)) heard.push_back(double(i) / 48'000);
    }
    ASSERT_EQ(heard.size(), std::size(kClicks));
    const double start = *state.companionTimelineStartMediaTime();
    const double offset = *state.microphoneOffsetSeconds();
    for (std::size_t k = 0; k < heard.size(); ++k) {
      const double captured = first + kClicks[k] * 0.01;
      EXPECT_NEAR(heard[k] * 1000, (captured - start) * 1000, c.toleranceMs) << "click " << k;
      EXPECT_NEAR((heard[k] - offset) * 1000, (captured - *state.videoFirstFrameHostTime()) * 1000,
                  c.toleranceMs)
          << "click " << k << " against the video";
    }
    const int stopped = delegate->stopped;
    recorder->cancel();
    ASSERT_TRUE(loop.runUntil([&] { return delegate->stopped > stopped; }));
    recorder.reset();
  }
}

TEST_F(MicrophoneRecorderTest, RaisesSixteenBitSamplesAndPublishesTheirPeak) {
  struct Case {
    std::int16_t sample;
    std::int16_t written;
    float level;
  };
  const Case cases[] = {
      {30'000, 32'767, 32767.0f / 32768.0f},
      {-30'000, -32'768, 1.0f},
      {100, 120, 120.0f / 32768.0f},
  };
  auto recorder = armedRecorder();
  std::size_t offset = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    ASSERT_TRUE(deliver({c.sample, 0}));
    const auto bytes = writers.record(spokenPath())->bytes;
    std::int16_t first;
    std::memcpy(&first, bytes.data() + offset, 2);
    EXPECT_EQ(first, c.written);
    EXPECT_FLOAT_EQ(microphonePeakLevel.load(), c.level);
    offset += 4;
  }
}

TEST_F(MicrophoneRecorderTest, RefusesSlicesTheBufferCannotHold) {
  auto recorder = armedRecorder();
  std::vector<std::int16_t> samples(4097, 1);
  for (std::uint32_t frames : {0u, 4097u}) {
    AudioInputSlice slice{reinterpret_cast<const std::byte*>(samples.data()), frames, frames * 2};
    EXPECT_EQ(recorder->renderInputCallback(slice), MicrophoneRecorder::kInvalidSlice) << frames;
  }
  AudioInputSlice largest{reinterpret_cast<const std::byte*>(samples.data()), 4096, 8192};
  EXPECT_EQ(recorder->renderInputCallback(largest), 0);
  EXPECT_EQ(writers.record(spokenPath())->framesWritten, 4096u);
}

TEST_F(MicrophoneRecorderTest, ARunOfFailedWritesIsReportedOnce) {
  auto recorder = armedRecorder();
  writers.fail(FakeAudioFileWriterFactory::Step::write, -36);
  for (int i = 0; i < 49; ++i) ASSERT_TRUE(deliver(std::vector<std::int16_t>(10, 1)));
  EXPECT_EQ(recorder->consecutiveCaptureFailures(), 49) << "renders that succeed do not reset the run";
  loop.runPending();
  EXPECT_TRUE(delegate->failureKinds().empty());
  for (int i = 0; i < 51; ++i) ASSERT_TRUE(deliver(std::vector<std::int16_t>(10, 1)));
  ASSERT_TRUE(loop.runUntil([&] { return !delegate->failureKinds().empty(); }));
  loop.runPending();
  EXPECT_EQ(delegate->failureKinds(), std::vector<Kind>{Kind::audioFileWriteFailed});
}

TEST_F(MicrophoneRecorderTest, LaterStepsLeaveTheStatesTheirTableNames) {
  using Steps = std::function<void(MicrophoneRecorder&)>;
  const auto lose = [&](MicrophoneRecorder& r) {
    hardware.setAlive(2, 0);
    hardware.notifyAliveChanged(2);
    ASSERT_TRUE(loop.runUntil([&] { return r.state() == Case::error; }));
    hardware.setAlive(2, 1);
  };
  const auto cancel = [&](MicrophoneRecorder& r) {
    r.cancel();
    ASSERT_TRUE(loop.runUntil([&] { return delegate->stopped > 0; }));
  };
  struct Row {
    const char* name;
    Steps steps;
    Case state;
  };
  const Row rows[] = {
      {"pause", [](MicrophoneRecorder& r) { r.pause(); }, Case::paused},
      {"pause, resume", [](MicrophoneRecorder& r) { r.pause(); r.resume(); }, Case::recording},
      {"pause while paused", [](MicrophoneRecorder& r) { r.pause(); r.pause(); }, Case::paused},
      {"restart", [](MicrophoneRecorder& r) { r.restart(); }, Case::recording},
      {"drain, complete", [](MicrophoneRecorder& r) { r.prepareForCompletion(); r.complete(); }, Case::idle},
      {"pause, complete", [](MicrophoneRecorder& r) { r.pause(); r.complete(); }, Case::idle},
      {"cancel", cancel, Case::idle},
      {"device loss", lose, Case::error},
      {"device loss, complete salvages", [&](MicrophoneRecorder& r) { lose(r); r.complete(); }, Case::idle},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    delegate->stopped = 0;
    auto recorder = armedRecorder();
    ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, 1000)));
    row.steps(*recorder);
    EXPECT_EQ(recorder->state(), row.state);
    recorder.reset();
    loop.runPending();
  }
}

TEST_F(MicrophoneRecorderTest, CompletionTimeOutGrowsWithTheRecording) {
  const std::pair<double, double> cases[] = {
      {0, 10}, {60, 10 + 1.0 / 3}, {30 * 60, 20}, {60 * 60, 30}, {3 * 60 * 60, 30}};
  for (const auto& [elapsed, timeout] : cases) {
    EXPECT_DOUBLE_EQ(MicrophoneRecorder::completionTimeout(elapsed), timeout) << elapsed;
  }
}

TEST_F(MicrophoneRecorderTest, ATimedOutCompletionHandsOverNoFileStillBeingClosed) {
  test::LogCapture log;
  VirtualClock clock;
  ScopedClock scoped(clock);
  auto recorder = armedRecorder();
  ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, 1000)));
  CloseGate gate(writers);
  auto completion = std::async(std::launch::async, [&] { return recorder->complete(); });
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  while (gate.waiting == 0) std::this_thread::yield();
  clock.advance(std::chrono::seconds(11));
  EXPECT_EQ(kindOf([&] { completion.get(); }), Kind::completionTimedOut);
  EXPECT_EQ(recorder->state(), Case::error);

  gate.release();
  ASSERT_TRUE(loop.runUntil([&] { return writers.record(microphonePath())->closed; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(recorder->state(), Case::error) << "the late step leaves the caller's outcome alone";
  const auto tracks = recorder->complete();
  ASSERT_TRUE(tracks) << "closed files are salvaged";
  EXPECT_EQ(tracks->microphoneURL, microphonePath());
}

TEST_F(MicrophoneRecorderTest, AResumeThatTimedOutDoesNotResumeLater) {
  test::LogCapture log;
  VirtualClock clock;
  ScopedClock scoped(clock);
  auto recorder = armedRecorder();
  ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, 1000)));
  recorder->pause();
  ASSERT_EQ(recorder->state(), Case::paused);
  recorder->pause();  // idempotent

  CloseGate gate(writers);
  auto draining = std::async(std::launch::async, [&] { recorder->prepareForCompletion(); });
  while (gate.waiting == 0) std::this_thread::yield();
  auto resuming = std::async(std::launch::async, [&] { recorder->resume(); });
  ASSERT_TRUE(clock.waitForPendingTimers(2));
  clock.advance(std::chrono::seconds(2));
  EXPECT_EQ(kindOf([&] { resuming.get(); }), Kind::completionTimedOut);
  gate.release();
  draining.get();
  recorder->pause();  // queued behind the late resume
  EXPECT_EQ(recorder->state(), Case::error);
  EXPECT_EQ(kindOf([&] { recorder->resume(); }), Kind::microphoneCaptureFailed);
}

TEST_F(MicrophoneRecorderTest, AFailedRestartHandsOverNoFilesOfTheEarlierTake) {
  auto recorder = armedRecorder();
  ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, 1000)));
  writers.fail(FakeAudioFileWriterFactory::Step::create, -1, "audio-restarted");
  EXPECT_THROW(recorder->restart(), AudioRecordingError);
  EXPECT_EQ(recorder->state(), Case::error);
  EXPECT_EQ(kindOf([&] { recorder->complete(); }), Kind::recordingNotStarted);
  EXPECT_TRUE(std::filesystem::exists(spokenPath())) << "the earlier files stay on disk";
}

TEST_F(MicrophoneRecorderTest, ARestartedRecorderWritesAtOnceAndStillHearsTheDeviceGo) {
  auto recorder = armedRecorder();
  ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, 1000)));
  recorder->restart();
  recorder->restart();
  EXPECT_EQ(recorder->state(), Case::recording);
  EXPECT_TRUE(recorder->isArmed());
  ASSERT_TRUE(deliver(std::vector<std::int16_t>(240, 1000)));
  // The slice, after whatever lead silence stands for the moments the
  // restart itself took on a slow machine.
  EXPECT_GE(writers.record(spokenPath("audio-restarted"))->framesWritten, 240u);
  EXPECT_EQ(hardware.listenerCount(2), 1u);

  hardware.setAlive(2, 0);
  hardware.notifyAliveChanged(2);
  ASSERT_TRUE(loop.runUntil([&] { return !delegate->failureKinds().empty(); }));
  EXPECT_EQ(delegate->failureKinds(), std::vector<Kind>{Kind::microphoneDisconnected});
  EXPECT_EQ(recorder->state(), Case::error);
  EXPECT_EQ(kindOf([&] { recorder->resume(); }), Kind::microphoneCaptureFailed);
  const auto tracks = recorder->complete();
  ASSERT_TRUE(tracks) << "what was written before the loss is salvaged";
  EXPECT_EQ(tracks->spokenURL, spokenPath("audio-restarted"));
  EXPECT_EQ(recorder->state(), Case::idle);
}

TEST_F(MicrophoneRecorderTest, CancelDeletesBothFiles) {
  auto recorder = armedRecorder();
  ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, 1000)));
  recorder->cancel();
  ASSERT_TRUE(loop.runUntil([&] { return delegate->stopped == 1; }));
  EXPECT_FALSE(std::filesystem::exists(spokenPath()));
  EXPECT_FALSE(std::filesystem::exists(microphonePath()));
  EXPECT_EQ(kindOf([&] { recorder->complete(); }), Kind::recordingNotStarted);
}

TEST_F(MicrophoneRecorderTest, WithoutAChosenMicrophoneEveryOperationReturnsAtOnce) {
  for (const char* source : std::initializer_list<const char*>{"off", "OfF", "", nullptr}) {
    SCOPED_TRACE(source ? source : "absent");
    if (source) {
      chooseMicrophone(source);
    } else {
      defaults->removeObject(std::string(RecordingPreferences::kMicrophoneSourceKey));
    }
    auto recorder = makeRecorder();
    EXPECT_FALSE(recorder->isRecordingEnabled());
    recorder->prepareForRecording();
    recorder->warmUp(5);
    EXPECT_TRUE(recorder->armAndWait(2));
    EXPECT_TRUE(recorder->waitForFirstSample(5));
    EXPECT_EQ(recorder->complete(), std::nullopt);
    EXPECT_EQ(units.liveUnits(), 0u);
  }
}

TEST_F(MicrophoneRecorderTest, PreparationNeedsThePermissionAndTheDevice) {
  authorization.setStatus(MicrophoneAuthorization::Status::denied);
  EXPECT_EQ(kindOf([&] { makeRecorder()->prepareForRecording(); }), Kind::permissionDenied);
  authorization.setStatus(MicrophoneAuthorization::Status::authorized);
  chooseMicrophone("gone");
  EXPECT_EQ(kindOf([&] { makeRecorder()->prepareForRecording(); }), Kind::microphoneNotFound);
  auto recorder = makeRecorder();
  EXPECT_EQ(kindOf([&] { recorder->warmUp(5); }), Kind::microphoneNotFound);
  EXPECT_EQ(recorder->state(), Case::error);
  const Kind again = kindOf([&] { recorder->warmUp(5); });
  EXPECT_EQ(again, Kind::invalidStateTransition) << "the error state is sticky";
}

TEST_F(MicrophoneRecorderTest, AnUnansweredPermissionResolvesTheDeviceWhenAnswered) {
  authorization.setStatus(MicrophoneAuthorization::Status::notDetermined);
  auto recorder = makeRecorder();
  EXPECT_EQ(recorder->deviceManager().inputDeviceID(), 0u);
  ASSERT_TRUE(authorization.hasPendingRequest());
  authorization.answer(true);
  ASSERT_TRUE(loop.runUntil([&] { return recorder->deviceManager().inputDeviceID() == 2; }));
}

TEST_F(MicrophoneRecorderTest, ValidatesTheRecordingFormat) {
  const auto good = AudioStreamFormat::packedInt16(48000, 2);
  auto with = [&](auto change) {
    auto f = good;
    change(f);
    return f;
  };
  const std::pair<AudioStreamFormat, bool> cases[] = {
      {good, true},
      {with([](auto& f) { f.formatID = 0x61616320; }), false},
      {with([](auto& f) { f.sampleRate = 7999; }), false},
      {with([](auto& f) { f.sampleRate = 192000; }), true},
      {with([](auto& f) { f.channelsPerFrame = 9; }), false},
      {with([](auto& f) { f.bitsPerChannel = 8; }), false},
      {with([](auto& f) { f.framesPerPacket = 2; }), false},
      {with([](auto& f) { f.formatFlags = AudioStreamFormat::kFlagIsSignedInteger; }), false},
      {with([](auto& f) { f.formatFlags = AudioStreamFormat::kFlagIsFloat | AudioStreamFormat::kFlagIsPacked; }), true},
  };
  for (const auto& [format, valid] : cases) {
    EXPECT_EQ(MicrophoneRecorder::validateRecordingFormat(format), valid);
  }
}

}  // namespace
}  // namespace quendix
