#include "capture/audio/AudioUnitConfigurator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/AudioPermissionManager.h"
#include "capture/audio/AudioRecordingError.h"
#include "foundation/MainLoop.h"
#include "platform/audio/fake/FakeAudioInputUnit.h"
#include "platform/audio/fake/FakeMicrophoneAuthorization.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using Step = FakeAudioInputUnitFactory::Step;

TEST(AudioUnitConfiguratorTest, DerivesThe16BitClientFormatFromTheDeviceFormat) {
  struct Case {
    const char* name;
    AudioStreamFormat device;
    AudioStreamFormat client;
    std::string line;  // empty: nothing logged
  };
  const Case cases[] = {
      {"4-channel float at 96 kHz", {96000, AudioStreamFormat::kLinearPCM, 9, 16, 1, 16, 4, 32, 0},
       AudioStreamFormat::packedInt16(96000, 2),
       "Normalizing mic capture from SR=96000.0 CH=4 Bits=32 to 96000.0 Hz 16-bit PCM (native rate "
       "preserved)"},
      {"mono 16-bit", AudioStreamFormat::packedInt16(44100, 1), AudioStreamFormat::packedInt16(44100, 1), ""},
      {"rate out of range", AudioStreamFormat::packedInt16(200000, 2), AudioStreamFormat::packedInt16(48000, 2),
       "Device sample rate 200000.0 out of range, falling back to 48 kHz"},
      {"no channels", AudioStreamFormat::packedInt16(48000, 0), AudioStreamFormat::packedInt16(48000, 1),
       "Invalid channel count 0, using mono"},
      {"9 channels", AudioStreamFormat::packedInt16(48000, 9), AudioStreamFormat::packedInt16(48000, 1),
       "Invalid channel count 9, using mono"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    EXPECT_EQ(AudioUnitConfigurator::validateDeviceFormat(c.device), c.client);
    if (c.line.empty()) {
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_TRUE(log.find(c.line)) << c.line;
    }
  }
}

TEST(AudioUnitConfiguratorTest, ConfiguresStartsStopsAndReconfiguresFromScratch) {
  FakeAudioInputUnitFactory factory;
  AudioUnitConfigurator configurator(factory);
  test::LogCapture log;
  EXPECT_EQ(configurator.stopAudioUnit(), 0);
  try {
    configurator.startAudioUnit();
    ADD_FAILURE();
  } catch (const AudioRecordingError& e) {
    EXPECT_EQ(e.status(), -1);
  }
  EXPECT_TRUE(log.lines().empty());

  int slices = 0;
  configurator.configureAudioUnit(7, AudioStreamFormat::packedInt16(48000, 2),
                                  [&](const AudioInputSlice&) { ++slices; });
  EXPECT_EQ(configurator.asbd(), AudioStreamFormat::packedInt16(48000, 2));
  EXPECT_FALSE(factory.deliver({}));
  configurator.startAudioUnit();
  EXPECT_TRUE(factory.deliver({}));
  EXPECT_EQ(configurator.stopAudioUnit(), 0);
  EXPECT_FALSE(factory.deliver({}));
  EXPECT_EQ(slices, 1);
  EXPECT_TRUE(log.find("Audio unit configured and initialized successfully"));
  EXPECT_TRUE(log.find("Audio unit stopped successfully"));

  configurator.configureAudioUnit(8, AudioStreamFormat::packedInt16(16000, 1), {});
  EXPECT_EQ(factory.liveUnits(), 1u);
  const auto lines = log.lines();
  const auto at = [&](const std::string& text) {
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (lines[i].find(text) != std::string::npos) return i;
    }
    return lines.size();
  };
  EXPECT_LT(at("Audio unit disposed successfully"),
            at("Configuring AudioUnit with format: SR=16000.0, CH=1, Bits=16"));
  const auto journal = factory.journal();
  EXPECT_EQ(journal.back(), "initialize");
  EXPECT_NE(std::find(journal.begin(), journal.end(), "setDevice 8"), journal.end());
}

TEST(AudioUnitConfiguratorTest, RetriesARefusedClientFormatOnceAsMono) {
  {
    FakeAudioInputUnitFactory factory;
    factory.fail(Step::setClientFormat, -10868, 1);
    AudioUnitConfigurator configurator(factory);
    test::LogCapture log;
    configurator.configureAudioUnit(7, AudioStreamFormat::packedInt16(44100, 2), {});
    EXPECT_EQ(configurator.asbd(), AudioStreamFormat::packedInt16(44100, 1));
    EXPECT_EQ(factory.clientFormat(), AudioStreamFormat::packedInt16(44100, 1));
    EXPECT_TRUE(log.find("Failed to set stream format on Audio Unit: -10868"));
    EXPECT_TRUE(log.find("Attempting with simplified format"));
    EXPECT_TRUE(log.find("Fallback format worked, updating stored format"));
  }
  {
    FakeAudioInputUnitFactory factory;
    factory.fail(Step::setClientFormat, -10868, 2);
    AudioUnitConfigurator configurator(factory);
    test::LogCapture log;
    try {
      configurator.configureAudioUnit(7, AudioStreamFormat::packedInt16(44100, 2), {});
      ADD_FAILURE();
    } catch (const AudioRecordingError& e) {
      EXPECT_EQ(e.status(), -10868);
    }
    EXPECT_TRUE(log.find("Fallback format also failed: -10868"));
  }
}

TEST(AudioUnitConfiguratorTest, ReportsTheStatusOfTheFailingStep) {
  struct Case {
    Step step;
    std::string line;
    int status;
  };
  const Case cases[] = {
      {Step::make, "Failed to create AudioComponent instance: -4", -4},
      {Step::setDevice, "Failed to set current device on Audio Unit: -4", -4},
      {Step::setInputCallback, "Failed to set input callback on Audio Unit: -4", -4},
      {Step::initialize, "Failed to initialize Audio Unit: -4", -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FakeAudioInputUnitFactory factory;
    factory.fail(c.step, c.status);
    AudioUnitConfigurator configurator(factory);
    test::LogCapture log;
    try {
      configurator.configureAudioUnit(7, AudioStreamFormat::packedInt16(48000, 1), {});
      ADD_FAILURE();
    } catch (const AudioRecordingError& e) {
      EXPECT_EQ(e.kind(), AudioRecordingError::Kind::audioUnitInitializationFailed);
      EXPECT_EQ(e.status(), c.status);
    }
    EXPECT_TRUE(log.find(c.line));
  }
  FakeAudioInputUnitFactory noServer;
  noServer.fail(Step::make, audio_status::kUnavailable);
  AudioUnitConfigurator configurator(noServer);
  test::LogCapture log;
  EXPECT_THROW(configurator.configureAudioUnit(7, AudioStreamFormat::packedInt16(48000, 1), {}),
               AudioRecordingError);
  EXPECT_TRUE(log.find("Failed to find AudioComponent"));

  FakeAudioInputUnitFactory startFails;
  startFails.fail(Step::start, -12);
  AudioUnitConfigurator started(startFails);
  started.configureAudioUnit(7, AudioStreamFormat::packedInt16(48000, 1), {});
  EXPECT_THROW(started.startAudioUnit(), AudioRecordingError);
  EXPECT_TRUE(log.find("Failed to start Audio Unit: -12"));
}

TEST(AudioPermissionManagerTest, AnswersAKnownPermissionAtOnceAndAUserAnswerOnTheMainQueue) {
  MainLoop loop;
  using Status = MicrophoneAuthorization::Status;
  for (auto [status, granted] : {std::pair{Status::authorized, true}, {Status::denied, false},
                                 {Status::restricted, false}}) {
    FakeMicrophoneAuthorization authorization(status);
    std::optional<bool> answer;
    AudioPermissionManager::checkMicrophonePermission(authorization, [&](bool g) { answer = g; });
    EXPECT_EQ(answer, granted);
  }
  FakeMicrophoneAuthorization authorization(Status::notDetermined);
  std::optional<bool> answer;
  AudioPermissionManager::checkMicrophonePermission(authorization, [&](bool g) { answer = g; });
  ASSERT_TRUE(authorization.hasPendingRequest());
  authorization.answer(true);
  EXPECT_FALSE(answer) << "the user's answer arrives on the main queue";
  loop.runPending();
  EXPECT_EQ(answer, true);
}

}  // namespace
}  // namespace quendix
