// One recording through the manager: a sine source standing in for the
// microphone and a tone played into the default output for system audio.
#include "Services/Recording/RecordingManagerIntegrationFixture.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using Phase = RecordingSession::Phase;

const std::string kSource = test::processSourceName("quendix_manager_mic");

class RecordingManagerSineIntegration : public test::RecordingManagerIntegration {
 protected:
  void SetUp() override {
    RecordingManagerIntegration::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(
        loadModule("module-sine-source source_name=" + kSource + " frequency=440 rate=48000"));
    setMicrophone(kSource);
    ASSERT_TRUE(loadModule("module-sine sink=nullsink frequency=660"));
  }
};

TEST_F(RecordingManagerSineIntegration,
       StartPauseResumeStopGivesACompletedRecordingOfTheRecordedTime) {
  const xcb_window_t w = windows.create(160, 120, 800, 450, 0x336699);
  windows.animate(w, 800, 450);
  RecordingManager::StartParameters parameters;
  parameters.displayId = provider.shareableContent(false, false).displays.at(0)->displayID;
  parameters.recordingTypeString = "display";
  parameters.recordingTypeDetails = "Display";

  ASSERT_TRUE(drive([&] { manager->startRecording(parameters); }));
  ASSERT_EQ(sessions->currentPhase(), Phase::recording) << shownError;
  const auto id = *defaults->stringForKey(std::string(RecordingState::kRecordingIdKey));

  let(5s);
  ASSERT_TRUE(drive([&] { manager->pauseRecording(); }));
  ASSERT_EQ(sessions->currentPhase(), Phase::paused);
  let(2s);
  ASSERT_TRUE(drive([&] { manager->resumeRecording(); }));
  ASSERT_EQ(sessions->currentPhase(), Phase::recording);
  let(3s);
  ASSERT_TRUE(drive([&] { manager->completeRecording(); }));
  ASSERT_TRUE(drive([&] { manager->waitForBackgroundWork(); }));

  EXPECT_TRUE(services->completed) << services->failure;
  EXPECT_TRUE(shownError.empty()) << shownError;
  const auto recording = recordings->recording(id);
  ASSERT_TRUE(recording && recording->completion);
  const auto& body = *recording->completion;
  EXPECT_NEAR(body["duration"].get<double>(), 8000, 700);
  const auto stored = storage.objectFile(body["main_video_s3_key"].get<std::string>());
  ASSERT_TRUE(stored);
  const auto probed = test::probeVideo(*stored);
  ASSERT_TRUE(probed.opened);
  EXPECT_NEAR(probed.durationSeconds, 8.0, 0.7) << "the 2 s pause is not in the video";
  EXPECT_EQ(probed.decodeErrors, 0);
  EXPECT_TRUE(body.contains("microphone_audio_file_path")) << "the microphone was recorded";
  EXPECT_TRUE(body.contains("system_audio_file_path")) << "the tone was recorded";
  EXPECT_TRUE(countdownDismissed) << "the countdown card closes as capture starts";
  EXPECT_TRUE(protected_) << "the machine is kept awake while recording";
  EXPECT_EQ(sessions->current(), nullptr);
}

}  // namespace
}  // namespace quendix
