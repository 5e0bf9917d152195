#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Services/Recording/RecordingUploadContextFactory.h"
#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "recording_session/AudioRecorder.h"
#include "recording_session/RecordingSession.h"
#include "recording_session/RecordingState.h"
#include "upload/UploadTestSupport.h"
#include "upload/multipart/LiveMultipartUploadSession.h"

namespace quendix {
namespace {

using Track = RecordingUploadContext::Track;

class FixedAudioRecorder final : public AudioRecorder {
 public:
  explicit FixedAudioRecorder(bool enabled) : enabled_(enabled) {}
  bool isRecordingEnabled() const override { return enabled_; }

 private:
  bool enabled_;
};

MultipartUploadHandle handle(const std::string& id) {
  return MultipartUploadHandle{id, "key-" + id, "video/mp4"};
}

std::shared_ptr<LiveMultipartUploadSession> liveSession(MultipartUploadKind kind) {
  return LiveMultipartUploadSession::make(kind, "team-a", "rec-1", "u", "k", "/nonexistent.mp4",
                                          std::make_shared<test::FakeMultipartEndpoints>());
}

class RecordingUploadContextFactoryTest : public ::testing::Test {
 protected:
  RecordingUploadContextFactoryTest() : scoped_(clock) {}

  VirtualClock clock;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  RecordingState state{*defaults};

 private:
  ScopedClock scoped_;
};

TEST_F(RecordingUploadContextFactoryTest, NoContextWithoutRecordingIdOrWorkspace) {
  struct Case {
    const char* name;
    std::optional<std::string> recordingId;
    std::optional<std::string> teamId;
  };
  const Case cases[] = {
      {"start never answered", std::nullopt, "team-a"},
      {"empty recording id", "", "team-a"},
      {"no workspace", "rec-1", std::nullopt},
      {"empty workspace", "rec-1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.recordingId) {
      defaults->set("recordingId", *c.recordingId);
    } else {
      defaults->removeObject("recordingId");
    }
    state.currentTeamId = c.teamId;
    const auto main = liveSession(MultipartUploadKind::mainVideo);
    state.mainVideoLiveUploadSession = main;

    EXPECT_EQ(makeRecordingUploadContext(state, nullptr, std::nullopt, "user-1"), nullptr);
    EXPECT_EQ(state.mainVideoLiveUploadSession, main);
  }
}

TEST_F(RecordingUploadContextFactoryTest, FreezesTheStateAndMovesTheLiveUploads) {
  defaults->set("recordingId", std::string("rec-1"));
  state.currentTeamId = "team-a";
  const auto main = liveSession(MultipartUploadKind::mainVideo);
  state.mainVideoLiveUploadSession = main;
  state.mainVideoUpload = std::make_shared<const MultipartUploadHandle>(handle("m"));
  state.cameraVideoUpload = std::make_shared<const MultipartUploadHandle>(handle("c"));
  state.storedViewportDimensions = ViewportDimensions{1280, 720, 2};
  state.systemAudioUrl = "/tmp/system-audio.m4a";
  state.cameraVideoUrl = "/tmp/camera-video.mp4";
  state.audioRecorder = std::make_shared<FixedAudioRecorder>(true);
  state.deviceCaptureComplete = RecordingState::DeviceCaptureComplete{"rec-1", {{"device", "pad"}}};
  const auto session = std::make_shared<RecordingSession>(RecordingSession::Source::screen);

  const auto context = makeRecordingUploadContext(state, session, 0.25, "user-1");
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->recordingId(), "rec-1");
  EXPECT_EQ(context->teamId(), "team-a");
  EXPECT_EQ(context->userId(), std::optional<std::string>("user-1"));
  // No start time kept: the moment of the hand-over.
  EXPECT_EQ(context->startedAt(), clock.wallNow());
  // No events captured: an empty list.
  EXPECT_TRUE(context->rawEvents().empty());
  EXPECT_EQ(context->viewport(), (ViewportDimensions{1280, 720, 2}));
  // The flag was not set, but the microphone recorder records.
  EXPECT_TRUE(context->microphoneWasEnabled());
  EXPECT_EQ(context->systemAudioUrl(), std::filesystem::path("/tmp/system-audio.m4a"));
  EXPECT_EQ(context->cameraVideoUrl(), std::filesystem::path("/tmp/camera-video.mp4"));
  EXPECT_FALSE(context->aiInferenceVideoUrl());
  ASSERT_TRUE(context->extraCompleteParameters());
  EXPECT_EQ(context->extraCompleteParameters()->at("device"), "pad");
  EXPECT_EQ(context->microphoneOffsetSeconds(), 0.25);
  EXPECT_EQ(context->session(), session);

  const auto targets = context->targets();
  EXPECT_EQ(targets.mainVideo, handle("m"));
  EXPECT_FALSE(targets.aiInferenceVideo);
  EXPECT_EQ(targets.cameraVideo, handle("c"));
  EXPECT_FALSE(targets.companionUrls);

  EXPECT_FALSE(state.mainVideoLiveUploadSession);
  EXPECT_FALSE(state.aiInferenceLiveUploadSession);
  EXPECT_FALSE(state.cameraVideoLiveUploadSession);
  const auto live = context->takeAllLiveSessions();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live.at(Track::mainVideo), main);
}

TEST_F(RecordingUploadContextFactoryTest, KeptValuesWinOverFallbacks) {
  defaults->set("recordingId", std::string("rec-2"));
  state.currentTeamId = "team-a";
  const auto started = clock.wallNow() - std::chrono::minutes(3);
  state.recordingStartedAt = started;
  state.capturedRawEvents = std::vector<TrackedEventData>{TrackedEventData{}};
  state.microphoneWasEnabledForSession = true;
  state.audioRecorder = std::make_shared<FixedAudioRecorder>(false);
  // Left by an earlier device recording.
  state.deviceCaptureComplete = RecordingState::DeviceCaptureComplete{"rec-1", {{"device", "pad"}}};

  const auto context = makeRecordingUploadContext(state, nullptr, std::nullopt, std::nullopt);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->startedAt(), started);
  EXPECT_EQ(context->rawEvents().size(), 1u);
  EXPECT_TRUE(context->microphoneWasEnabled());
  EXPECT_FALSE(context->extraCompleteParameters());
  EXPECT_FALSE(context->userId());
  EXPECT_TRUE(context->takeAllLiveSessions().empty());
}

}  // namespace
}  // namespace quendix
