#include <gtest/gtest.h>

#include "foundation/MainLoop.h"
#include "foundation/UserDefaults.h"
#include "recording_session/AudioRecorder.h"
#include "recording_session/RecordingSessionCenter.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using Phase = RecordingSession::Phase;
using Lifecycle = RecordingState::LifecycleState;

class FixedAudioRecorder final : public AudioRecorder {
 public:
  explicit FixedAudioRecorder(bool enabled) : enabled_(enabled) {}
  bool isRecordingEnabled() const override { return enabled_; }

 private:
  bool enabled_;
};

class RecordingStateTest : public ::testing::Test {
 protected:
  test::LogCapture log;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  RecordingState state{*defaults};
};

TEST_F(RecordingStateTest, LaunchClearsStalePersistedState) {
  struct Case {
    std::optional<bool> isRecording;
    std::optional<std::string> recordingId;
    std::optional<std::string> warning;
  };
  const Case cases[] = {
      {true, "abc",
       "Detected stale persisted recording state on launch (isRecording: true, recordingId: abc) — "
       "clearing it. The previous session likely crashed or failed without cleaning up."},
      {std::nullopt, "abc",
       "Detected stale persisted recording state on launch (isRecording: false, recordingId: abc) "
       "— clearing it. The previous session likely crashed or failed without cleaning up."},
      {true, std::nullopt,
       "Detected stale persisted recording state on launch (isRecording: true, recordingId: nil) "
       "— clearing it. The previous session likely crashed or failed without cleaning up."},
      {false, std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordingId.value_or("(no id)"));
    defaults->removeObject("isRecording");
    defaults->removeObject("recordingId");
    if (c.isRecording) defaults->set("isRecording", *c.isRecording);
    if (c.recordingId) defaults->set("recordingId", *c.recordingId);
    log.clear();

    state.recoverFromStalePersistedStateOnLaunch();

    if (c.warning) {
      EXPECT_EQ(log.messages(), std::vector<std::string>{*c.warning});
      EXPECT_TRUE(log.find(*c.warning)->find("WARNING") != std::string::npos);
    } else {
      EXPECT_TRUE(log.lines().empty());
    }
    ASSERT_TRUE(defaults->object("isRecording")) << "always written";
    EXPECT_EQ(defaults->object("isRecording")->asBool(), false);
    EXPECT_FALSE(defaults->object("recordingId"));
  }
}

TEST_F(RecordingStateTest, ResetEmptiesEverythingButTheCountdownTask) {
  defaults->set("isRecording", true);
  defaults->set("recordingId", "rec-1");
  state.configureTarget(7, nullptr, std::vector<std::shared_ptr<CaptureWindow>>{}, std::nullopt,
                        std::nullopt, Rect{0, 0, 10, 10}, Rect{1, 1, 5, 5}, Rect{2, 2, 3, 3});
  state.currentTeamId = "team";
  state.storedViewportDimensions = ViewportDimensions{1920, 1080, 2};
  state.audioRecorder = std::make_shared<FixedAudioRecorder>(true);
  state.microphoneCaptureDidFail = true;
  state.microphoneWasEnabledForSession = true;
  state.microphoneLostDuringRecording = true;
  state.cameraVideoUrl = "/tmp/camera.mp4";
  state.systemAudioUrl = "/tmp/system.m4a";
  state.deviceCaptureComplete = RecordingState::DeviceCaptureComplete{"rec-1", {{"k", 1}}};
  state.capturedRawEvents = std::vector<TrackedEventData>(2);
  state.aiInferenceVideoUrl = "/tmp/ai.mp4";
  state.recordingStartedAt = std::chrono::system_clock::now();
  state.videoStartTimestamp = 12.5;
  state.isCountdownCancelled = true;
  state.isCountdownSkipped = true;
  state.countdownTask = Task<>::detached([](std::stop_token) {});
  state.setVideoFirstFrameHostTime(3.0);
  state.setCompanionTimelineStartMediaTime(2.0);
  state.setPreparationOverlayDismissedForCapture(true);
  state.setCapturedThumbnailData(std::vector<std::uint8_t>{1, 2, 3});

  state.resetState();

  EXPECT_TRUE(log.contains("Resetting recording state"));
  EXPECT_EQ(defaults->object("isRecording")->asBool(), false);
  EXPECT_FALSE(defaults->object("recordingId"));
  EXPECT_FALSE(state.displayId);
  EXPECT_FALSE(state.excludingWindows);
  EXPECT_FALSE(state.customScreenFrame);
  EXPECT_FALSE(state.windowFrameOverride);
  EXPECT_FALSE(state.captureRegion);
  EXPECT_FALSE(state.currentTeamId);
  EXPECT_FALSE(state.storedViewportDimensions);
  EXPECT_FALSE(state.audioRecorder);
  EXPECT_FALSE(state.microphoneCaptureDidFail);
  EXPECT_FALSE(state.microphoneWasEnabledForSession);
  EXPECT_FALSE(state.microphoneLostDuringRecording);
  EXPECT_FALSE(state.cameraVideoUrl);
  EXPECT_FALSE(state.systemAudioUrl);
  EXPECT_FALSE(state.deviceCaptureComplete);
  EXPECT_FALSE(state.capturedRawEvents);
  EXPECT_FALSE(state.aiInferenceVideoUrl);
  EXPECT_FALSE(state.recordingStartedAt);
  EXPECT_FALSE(state.videoStartTimestamp);
  EXPECT_FALSE(state.isCountdownCancelled);
  EXPECT_FALSE(state.isCountdownSkipped);
  EXPECT_FALSE(state.videoFirstFrameHostTime());
  EXPECT_FALSE(state.companionTimelineStartMediaTime());
  EXPECT_FALSE(state.preparationOverlayDismissedForCapture());
  EXPECT_FALSE(state.capturedThumbnailData());
  EXPECT_TRUE(state.countdownTask) << "the countdown task is not the reset's to drop";
  state.countdownTask->value();
}

TEST_F(RecordingStateTest, MicrophoneOffsetNeedsAnActiveMicrophoneAndBothTimes) {
  struct Case {
    const char* name;
    bool enabledForSession = false;
    std::optional<bool> recorderEnabled = std::nullopt;
    bool lost = false;
    std::optional<double> firstFrame = std::nullopt;
    std::optional<double> companionStart = std::nullopt;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {.name = "enabled for session",
       .enabledForSession = true,
       .firstFrame = 10.25,
       .companionStart = 10.0,
       .expected = 0.25},
      {.name = "recorder enabled",
       .recorderEnabled = true,
       .firstFrame = 10.0,
       .companionStart = 10.5,
       .expected = -0.5},
      {.name = "microphone off",
       .recorderEnabled = false,
       .firstFrame = 10.25,
       .companionStart = 10.0,
       .expected = std::nullopt},
      {.name = "no recorder, not enabled",
       .firstFrame = 10.25,
       .companionStart = 10.0,
       .expected = std::nullopt},
      {.name = "lost during recording",
       .enabledForSession = true,
       .recorderEnabled = true,
       .lost = true,
       .firstFrame = 10.25,
       .companionStart = 10.0,
       .expected = std::nullopt},
      {.name = "no first frame",
       .enabledForSession = true,
       .companionStart = 10.0,
       .expected = std::nullopt},
      {.name = "no companion start",
       .enabledForSession = true,
       .firstFrame = 10.25,
       .expected = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.resetState();
    state.microphoneWasEnabledForSession = c.enabledForSession;
    if (c.recorderEnabled)
      state.audioRecorder = std::make_shared<FixedAudioRecorder>(*c.recorderEnabled);
    state.microphoneLostDuringRecording = c.lost;
    state.setVideoFirstFrameHostTime(c.firstFrame);
    state.setCompanionTimelineStartMediaTime(c.companionStart);
    EXPECT_EQ(state.microphoneOffsetSeconds(), c.expected);
  }
}

TEST_F(RecordingStateTest, CompanionTimelineStartIsSetOnlyOnce) {
  EXPECT_TRUE(state.setCompanionTimelineStartMediaTimeIfUnset(4.0));
  EXPECT_FALSE(state.setCompanionTimelineStartMediaTimeIfUnset(5.0));
  EXPECT_EQ(state.companionTimelineStartMediaTime(), 4.0);
}

TEST_F(RecordingStateTest, LifecycleFollowsTheLiveSession) {
  const std::pair<std::optional<Phase>, Lifecycle> table[] = {
      {std::nullopt, Lifecycle::idle},          {Phase::preparing, Lifecycle::preparing},
      {Phase::countdown, Lifecycle::countdown}, {Phase::recording, Lifecycle::recording},
      {Phase::paused, Lifecycle::recording},    {Phase::finishing, Lifecycle::completing},
      {Phase::uploading, Lifecycle::idle},      {Phase::kept, Lifecycle::idle},
      {Phase::done, Lifecycle::idle},
  };
  for (const auto& [phase, lifecycle] : table) {
    EXPECT_EQ(RecordingState::lifecycle(phase), lifecycle);
  }

  MainLoop loop;
  auto center = RecordingSessionCenter::create(*defaults);
  EXPECT_EQ(RecordingState::lifecycle(center->currentPhase()), Lifecycle::idle);
  auto session = center->begin(RecordingSession::Source::screen);
  session->transition(std::nullopt, Phase::recording);
  session->transition(std::nullopt, Phase::paused);
  EXPECT_EQ(rawValue(RecordingState::lifecycle(center->currentPhase())), "recording");
  session->transition(std::nullopt, Phase::finishing);
  session->transition(std::nullopt, Phase::uploading);
  EXPECT_EQ(RecordingState::lifecycle(center->currentPhase()), Lifecycle::idle);
  loop.runPending();
}

}  // namespace
}  // namespace quendix
