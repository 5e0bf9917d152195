#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/audio/AudioRecordingOperation.h"
#include "capture/audio/MicrophoneFixture.h"
#include "foundation/Clock.h"
#include "recording_session/RecordingSessionCenter.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using Phase = RecordingSession::Phase;

class AudioRecordingOperationTest : public test::MicrophoneFixture {
 protected:
  AudioRecordingOperationTest() {
    subscription = center->events.connect([this](const RecordingEvent& e) { events.push_back(e); });
  }

  void setRecording(bool live) {
    defaults->set(std::string(RecordingState::kIsRecordingKey), DefaultsValue(live));
  }
  // A live session moved through `phases`.
  void moveSession(const std::vector<Phase>& phases) {
    session = center->begin(RecordingSession::Source::screen);
    for (Phase p : phases) ASSERT_TRUE(session->transition(std::nullopt, p));
  }
  std::size_t lostEvents() {
    loop.runPending();
    return events.size();
  }

  std::shared_ptr<RecordingSessionCenter> center = RecordingSessionCenter::create(*defaults);
  std::shared_ptr<RecordingSession> session;
  std::vector<RecordingEvent> events;
  Subscription subscription;
  std::shared_ptr<AudioRecordingOperation> operation = AudioRecordingOperation::create(
      {state, *center, [this](const std::string& id) { return MicrophoneRecorder::create(id, services()); },
       nullptr});
};

TEST_F(AudioRecordingOperationTest, TheFailurePolicyDecidesByTheMomentOfTheFailure) {
  struct Case {
    const char* name;
    std::optional<std::vector<Phase>> phases;  // nothing: no session
    bool isRecording;
    bool presentErrorToUser;
    bool failedBefore;
    bool didFail;
    bool lost;
    const char* line;
  };
  const Case cases[] = {
      {"preparing", std::vector<Phase>{}, false, true, false, true, false,
       "Microphone failure before recording went live — flag set; start orchestrator must throw. reason=r"},
      {"countdown", std::vector<Phase>{Phase::countdown}, false, true, false, true, false,
       "Microphone failure before recording went live"},
      {"live", std::vector<Phase>{Phase::countdown, Phase::recording}, false, true, false, true, true,
       "Microphone lost mid-recording — continuing without it. reason=r"},
      {"paused counts as live", std::vector<Phase>{Phase::countdown, Phase::recording, Phase::paused}, false,
       true, false, true, true, "METRIC recording.track_lost=1.000 tags={track=microphone}"},
      {"live, the caller throws", std::vector<Phase>{Phase::countdown, Phase::recording}, true, false, false,
       true, false, "Microphone failure flagged for orchestrator (no Alert yet). reason=r"},
      {"completing", std::vector<Phase>{Phase::countdown, Phase::recording, Phase::finishing}, true, true,
       false, true, false,
       "Microphone capture failed during completing — skipping showError/temp wipe. reason=r recordingId=rec-1"},
      {"after the recording", std::nullopt, false, true, false, false, false,
       "Microphone capture failed but recording is already idle — skipping duplicate abort. reason=r"},
      {"idle while still marked recording", std::nullopt, true, true, false, true, true,
       "recording.track_lost"},
      {"a second report", std::vector<Phase>{Phase::countdown, Phase::recording}, true, true, true, true,
       false, "Microphone capture already failed this session — skipping duplicate abort. reason=r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (session) session->transition(std::nullopt, Phase::done);
    session.reset();
    if (c.phases) moveSession(*c.phases);
    setRecording(c.isRecording);
    state.microphoneCaptureDidFail = c.failedBefore;
    state.microphoneLostDuringRecording = false;
    events.clear();
    loop.runPending();
    events.clear();
    test::LogCapture log;
    operation->abortRecordingForMicrophoneFailure("r", nullptr, c.presentErrorToUser);
    EXPECT_EQ(state.microphoneCaptureDidFail, c.didFail);
    EXPECT_EQ(state.microphoneLostDuringRecording, c.lost);
    EXPECT_EQ(lostEvents(), c.lost ? 1u : 0u);
    if (c.lost) {
      EXPECT_EQ(events[0], RecordingEvent::trackLost(RecordingEvent::Track::microphone));
    }
    EXPECT_EQ(log.count("recording.track_lost"), c.lost ? 1u : 0u);
    EXPECT_EQ(log.count(c.line), 1u) << c.line;
  }
}

TEST_F(AudioRecordingOperationTest, OnlyTheNewestFirstSampleWatchdogActs) {
  struct Case {
    const char* name;
    bool sample;
    const char* staleLine;
    const char* currentLine;
  };
  const Case cases[] = {
      {"no sample", false, "Ignoring stale first-sample timeout (generation ",
       "Microphone capture armed but first sample was not written within 5s (generation "},
      {"a sample", true, "Ignoring stale first-sample success (generation ", "Microphone first sample written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;  // before the clock: no log file writer reads it afterwards
    VirtualClock clock;
    ScopedClock scoped(clock);
    state.audioRecorder.reset();
    state.microphoneCaptureDidFail = false;
    state.microphoneLostDuringRecording = false;
    setRecording(true);
    operation->prepareForCapture();
    ASSERT_TRUE(state.microphoneWasEnabledForSession);
    auto recorder = std::dynamic_pointer_cast<MicrophoneRecorder>(state.audioRecorder);
    ASSERT_TRUE(recorder);
    const auto before = operation->firstSampleMonitorGeneration();
    operation->armMicrophoneCapture();
    const auto waitingWatchdogs = [&](std::size_t n) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (log.count("waiting on first-sample semaphore") < n) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
      }
      return true;
    };
    ASSERT_TRUE(waitingWatchdogs(1));
    operation->ensureMicrophoneCaptureActive();
    EXPECT_EQ(operation->firstSampleMonitorGeneration(), before + 2);
    ASSERT_TRUE(waitingWatchdogs(2));
    ASSERT_TRUE(clock.waitForPendingTimers(2));
    if (c.sample) {
      ASSERT_TRUE(deliver(std::vector<std::int16_t>(480, 100)));
    }
    clock.advance(std::chrono::seconds(6));
    operation->waitForMonitors();
    EXPECT_EQ(log.count(std::string(c.staleLine) + std::to_string(before + 1) + ")"), 1u);
    EXPECT_EQ(log.count(c.currentLine), 1u);
    EXPECT_EQ(state.microphoneLostDuringRecording, !c.sample) << "only the current watchdog calls the policy";
    EXPECT_EQ(lostEvents(), c.sample ? 0u : 1u);
    events.clear();
    recorder->cancel();
    ASSERT_TRUE(loop.runUntil([&] { return recorder.use_count() == 2; }));
    state.audioRecorder.reset();
  }
}

TEST_F(AudioRecordingOperationTest, WithTheMicrophoneOffTheRecordingGoesOnWithoutIt) {
  chooseMicrophone("Off");
  operation->prepareForCapture();
  EXPECT_FALSE(state.audioRecorder);
  EXPECT_FALSE(state.microphoneWasEnabledForSession);
  operation->armMicrophoneCapture();
  operation->restartRecording();
  operation->pauseRecording();
  operation->resumeRecording();
  EXPECT_FALSE(state.microphoneCaptureDidFail);
}

TEST_F(AudioRecordingOperationTest, ADeniedPermissionFailsTheStartAfterFlaggingIt) {
  authorization.setStatus(MicrophoneAuthorization::Status::denied);
  moveSession({});
  try {
    operation->prepareForCapture();
    FAIL() << "nothing thrown";
  } catch (const RecordingManagerError& e) {
    EXPECT_EQ(e.kind(), RecordingManagerError::Kind::permissionDenied);
  }
  EXPECT_TRUE(state.microphoneCaptureDidFail);
  EXPECT_FALSE(state.audioRecorder);
  try {
    operation->armMicrophoneCapture();
    FAIL() << "nothing thrown";
  } catch (const RecordingManagerError& e) {
    EXPECT_EQ(e.kind(), RecordingManagerError::Kind::microphoneCaptureFailed);
  }
}

TEST_F(AudioRecordingOperationTest, AMicrophoneThatWillNotStartWhileLiveFinishesTheRecording) {
  std::promise<RecordingManagerError::Kind> finished;
  auto live = AudioRecordingOperation::create(
      {state, *center, [this](const std::string& id) { return MicrophoneRecorder::create(id, services()); },
       [&](const RecordingManagerError& e) { finished.set_value(e.kind()); }});
  setRecording(true);
  units.fail(FakeAudioInputUnitFactory::Step::start, -1);
  live->ensureMicrophoneCaptureActive();
  auto kind = finished.get_future();
  ASSERT_EQ(kind.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(kind.get(), RecordingManagerError::Kind::microphoneCaptureFailed);
  EXPECT_TRUE(state.microphoneCaptureDidFail);
  EXPECT_FALSE(state.microphoneLostDuringRecording) << "the failure is the arming's, reported by throwing";
}

TEST_F(AudioRecordingOperationTest, AfterTheMicrophoneWasLostPauseAndResumeLeaveItAlone) {
  setRecording(true);
  operation->prepareForCapture();
  auto recorder = std::dynamic_pointer_cast<MicrophoneRecorder>(state.audioRecorder);
  state.microphoneLostDuringRecording = true;
  operation->pauseRecording();
  EXPECT_EQ(recorder->state(), AudioRecordingState::Case::recording);
  operation->resumeRecording();
  recorder->cancel();
  ASSERT_TRUE(loop.runUntil([&] { return recorder.use_count() == 2; }));
}

}  // namespace
}  // namespace quendix
