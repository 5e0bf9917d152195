// The microphone operation on a running PulseAudio server, a sine source
// standing in for the microphone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/audio/AudioFilesFixture.h"
#include "capture/audio/AudioRecordingOperation.h"
#include "capture/audio/MicrophoneRecorder.h"
#include "capture/audio/PulseAudioCommands.h"
#include "foundation/MainLoop.h"
#include "platform/audio/linux/FfmpegAacFileWriter.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseAudioInputUnit.h"
#include "platform/audio/linux/SystemMicrophoneAuthorization.h"
#include "recording_preferences/RecordingPreferences.h"
#include "recording_session/RecordingSessionCenter.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

const std::string kSource = test::processSourceName("quendix_opmic");

class MicrophoneOperationIntegrationTest : public test::AudioFilesFixture {
 protected:
  void SetUp() override {
    auto connected = PulseAudioConnection::connect("Quendix tests");
    ASSERT_TRUE(connected.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
    connection = connected.value;
    hardware = std::make_unique<PulseAudioHardware>(connection);
    units = std::make_unique<PulseAudioInputUnitFactory>(connection);
    module = test::loadSineSource(kSource);
    ASSERT_FALSE(module.empty());
    defaults->set(std::string(RecordingPreferences::kMicrophoneSourceKey), DefaultsValue(kSource));
    subscription = center->events.connect([this](const RecordingEvent& e) { events.push_back(e); });
  }
  void TearDown() override {
    if (auto recorder = std::dynamic_pointer_cast<MicrophoneRecorder>(state.audioRecorder)) {
      recorder->cancel();
      loop.runUntil([&] { return recorder.use_count() == 2; });
    }
    state.audioRecorder.reset();
    loop.runPending();
    if (!module.empty()) test::unloadModule(module);
  }

  std::shared_ptr<MicrophoneRecorder> recorder() {
    return std::dynamic_pointer_cast<MicrophoneRecorder>(state.audioRecorder);
  }
  void startLiveRecording() {
    defaults->set(std::string(RecordingState::kIsRecordingKey), DefaultsValue(true));
    operation->prepareForCapture();
    operation->armMicrophoneCapture();
    operation->ensureMicrophoneCaptureActive();
    operation->waitForMonitors();
    ASSERT_TRUE(recorder() && recorder()->hasWrittenFirstSample());
  }

  MainLoop loop;
  std::shared_ptr<PulseAudioConnection> connection;
  std::unique_ptr<PulseAudioHardware> hardware;
  std::unique_ptr<PulseAudioInputUnitFactory> units;
  FfmpegAacFileWriterFactory writers;
  SystemMicrophoneAuthorization authorization;
  RecordingState state{*defaults};
  std::shared_ptr<RecordingSessionCenter> center = RecordingSessionCenter::create(*defaults);
  std::vector<RecordingEvent> events;
  Subscription subscription;
  std::shared_ptr<AudioRecordingOperation> operation = AudioRecordingOperation::create(
      {state, *center,
       [this](const std::string& id) {
         return MicrophoneRecorder::create(
             id, AudioCaptureServices{*hardware, *units, writers, authorization, *defaults, tempFiles, state});
       },
       nullptr});
  std::string module;
};

TEST_F(MicrophoneOperationIntegrationTest, TheSineSourceLandsInBothTracks) {
  test::LogCapture log;
  startLiveRecording();
  EXPECT_EQ(log.count("Microphone first sample written"), 1u);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_GT(microphonePeakLevel.load(), 0.1f);
  operation->pauseRecording();
  operation->resumeRecording();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder()->prepareForCompletion();
  const auto tracks = recorder()->complete();
  ASSERT_TRUE(tracks);
  EXPECT_EQ(tracks->spokenURL, folder() / "audio-spoken.m4a");
  EXPECT_EQ(tracks->microphoneURL, folder() / "audio-microphone.m4a");
  // A second of 24 kbit/s AAC is about 3 kB; 256 kbit/s about 32 kB.
  EXPECT_GT(std::filesystem::file_size(tracks->spokenURL), 2'000u);
  EXPECT_GT(std::filesystem::file_size(tracks->microphoneURL), 20'000u);
  EXPECT_FALSE(state.microphoneCaptureDidFail);
}

TEST_F(MicrophoneOperationIntegrationTest, LosingTheSourceMarksTheTrackLostOnceAndTheRecordingGoesOn) {
  test::LogCapture log;
  startLiveRecording();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  test::unloadModule(module);
  module.clear();
  ASSERT_TRUE(loop.runUntil([&] { return !events.empty(); }, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  loop.runPending();
  EXPECT_EQ(events, std::vector<RecordingEvent>{RecordingEvent::trackLost(RecordingEvent::Track::microphone)});
  EXPECT_EQ(log.count("METRIC recording.track_lost=1.000 tags={track=microphone}"), 1u);
  EXPECT_TRUE(state.microphoneLostDuringRecording);

  operation->pauseRecording();
  EXPECT_NO_THROW(operation->resumeRecording());
  const auto tracks = recorder()->complete();
  ASSERT_TRUE(tracks) << "what was written before the loss is kept";
  EXPECT_GT(std::filesystem::file_size(tracks->microphoneURL), 0u);
}

}  // namespace
}  // namespace quendix
