#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Services/Recording/RecordingResourceManager.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "foundation/UserDefaults.h"
#include "recording_session/AudioRecorder.h"
#include "recording_session/RecordingState.h"
#include "support/LogCapture.h"
#include "upload/UploadTestSupport.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/records/MultipartUploadHandle.h"

namespace quendix {
namespace {

class FixedAudioRecorder final : public AudioRecorder {
 public:
  bool isRecordingEnabled() const override { return true; }
};

class RecordingResourceManagerTest : public ::testing::Test {
 protected:
  RecordingResourceManager::Neighbours neighbours() {
    RecordingResourceManager::Neighbours n;
    n.state = [this]() -> RecordingState& { return state; };
    n.disableProtections = [this] {
      calls.push_back("disable protections");
      if (duringNormalCleanup) std::exchange(duringNormalCleanup, {})();
    };
    n.forceDisableProtections = [this] { calls.push_back("force disable protections"); };
    n.cleanupTempFiles = [this](const std::string& id) { calls.push_back("temp files " + id); };
    n.cancelAudioRecorder = [this](AudioRecorder&) { calls.push_back("cancel audio"); };
    n.cancelAIInferenceRecorder = [this] { calls.push_back("cancel ai"); };
    n.cancelCameraRecorder = [this](CameraRecorder&) { calls.push_back("cancel camera"); };
    n.clearLiveRecordingUIFlag = [this] { calls.push_back("clear ui flag"); };
    n.removeLiveRecordingControls = [this] {
      calls.push_back(std::this_thread::get_id() == mainThread ? "remove controls on main"
                                                               : "remove controls elsewhere");
    };
    return n;
  }

  // A recording in full swing.
  void fillState() {
    defaults->set("recordingId", std::string("rec-1"));
    defaults->set("isRecording", true);
    state.currentTeamId = "team-a";
    state.audioRecorder = std::make_shared<FixedAudioRecorder>();
    live = LiveMultipartUploadSession::make(MultipartUploadKind::mainVideo, "team-a", "rec-1", "u",
                                            "k", "/nonexistent.mp4",
                                            std::make_shared<test::FakeMultipartEndpoints>());
    state.mainVideoLiveUploadSession = live;
    state.mainVideoUpload =
        std::make_shared<const MultipartUploadHandle>(MultipartUploadHandle{"u", "k", "video/mp4"});
    state.cameraVideoUpload = state.mainVideoUpload;
    state.capturedRawEvents = std::vector<TrackedEventData>{};
    state.storedViewportDimensions = ViewportDimensions{800, 600, 1};
    state.displayId = 7;
    state.customScreenFrame = Rect{};
    state.videoStartTimestamp = 12.5;
    state.setCompanionTimelineStartMediaTime(3.0);
  }

  void expectTargetCleared() {
    EXPECT_FALSE(state.displayId);
    EXPECT_FALSE(state.customScreenFrame);
    EXPECT_FALSE(state.videoStartTimestamp);
    EXPECT_FALSE(state.companionTimelineStartMediaTime());
    EXPECT_FALSE(state.audioRecorder);
  }

  test::LogCapture log;
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  RecordingState state{*defaults};
  std::shared_ptr<LiveMultipartUploadSession> live;
  std::vector<std::string> calls;
  std::function<void()> duringNormalCleanup;
  std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(RecordingResourceManagerTest, ForcedCleanupCancelsEveryRecorderThenClearsTheRecording) {
  fillState();
  RecordingResourceManager manager(neighbours());
  manager.forceCleanupWithCancellation();

  EXPECT_EQ(calls, (std::vector<std::string>{"force disable protections", "temp files rec-1",
                                             "cancel audio", "cancel ai", "disable protections",
                                             "temp files rec-1", "clear ui flag"}));
  EXPECT_EQ(log.count("Cancelling audio recorder for forced cleanup"), 1u);
  expectTargetCleared();
  EXPECT_FALSE(state.mainVideoLiveUploadSession);
  EXPECT_FALSE(state.mainVideoUpload);
  EXPECT_FALSE(state.currentTeamId);
  EXPECT_FALSE(state.capturedRawEvents);
  EXPECT_FALSE(state.storedViewportDimensions);
  EXPECT_FALSE(defaults->stringForKey("recordingId"));
  EXPECT_FALSE(defaults->boolForKey("isRecording"));
  // The camera's upload is left to the state's own reset.
  EXPECT_TRUE(state.cameraVideoUpload);
  EXPECT_FALSE(manager.isCleanupInProgress());
}

TEST_F(RecordingResourceManagerTest, NormalCleanupKeepsWhatTheHandOverNeeds) {
  fillState();
  RecordingResourceManager manager(neighbours());
  manager.cleanupRecordingResources(false);

  EXPECT_EQ(calls, std::vector<std::string>{"disable protections"});
  expectTargetCleared();
  EXPECT_EQ(state.mainVideoLiveUploadSession, live);
  EXPECT_TRUE(state.mainVideoUpload);
  EXPECT_EQ(state.currentTeamId, std::optional<std::string>("team-a"));
  EXPECT_TRUE(state.capturedRawEvents);
  EXPECT_TRUE(state.storedViewportDimensions);
  EXPECT_EQ(defaults->stringForKey("recordingId"), std::optional<std::string>("rec-1"));
  EXPECT_TRUE(defaults->boolForKey("isRecording"));
}

TEST_F(RecordingResourceManagerTest, ForcedCleanupDuringANormalOneCancelsButLeavesTheFields) {
  fillState();
  RecordingResourceManager manager(neighbours());
  duringNormalCleanup = [&] { manager.forceCleanupWithCancellation(); };
  manager.cleanupRecordingResources(false);

  EXPECT_EQ(log.count("forceCleanupWithCancellation called while cleanup is in progress"), 1u);
  EXPECT_EQ(log.count("cleanupRecordingResources called while cleanup is in progress, skipping"),
            1u);
  EXPECT_EQ(calls, (std::vector<std::string>{"disable protections", "force disable protections",
                                             "temp files rec-1", "cancel audio", "cancel ai",
                                             "clear ui flag"}));
  // The running normal clean-up decides the fields.
  EXPECT_TRUE(state.mainVideoUpload);
  EXPECT_EQ(defaults->stringForKey("recordingId"), std::optional<std::string>("rec-1"));
  expectTargetCleared();
  EXPECT_FALSE(manager.isCleanupInProgress());
}

TEST_F(RecordingResourceManagerTest, HidingTheLiveControlsWaitsForTheMainThread) {
  MainLoop loop;
  RecordingResourceManager manager(neighbours());
  auto hide = Task<>::detached([&](std::stop_token) { manager.hideLiveRecordingUI(); });
  loop.runUntil([&] { return hide.isFinished(); }, std::chrono::seconds(5));
  hide.value();
  EXPECT_EQ(calls, (std::vector<std::string>{"remove controls on main", "clear ui flag"}));
}

}  // namespace
}  // namespace quendix
