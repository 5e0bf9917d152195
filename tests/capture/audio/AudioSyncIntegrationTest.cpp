// The audio the recorders take from PulseAudio is stamped with the time it
// was heard: tone bursts of a stimulus, played into the null sink and heard
// back through its monitor as microphone and as system audio, are found at
// the host times the stimulus logged for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "capture/audio/PulseAudioCommands.h"
#include "foundation/DispatchQueue.h"
#include "platform/audio/linux/PulseAudioConnection.h"
#include "platform/audio/linux/PulseAudioInputUnit.h"
#include "platform/audio/linux/PulseAudioSystemAudioCapture.h"
#include "support/HeardBursts.h"
#include "support/ToneFlashStimulus.h"

namespace quendix {
namespace {

constexpr double kTolerance = 0.030;
constexpr int kBursts = 4;

using Heard = test::HeardBursts;

class AudioSyncIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto connected = PulseAudioConnection::connect("Quendix tests");
    ASSERT_TRUE(connected.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
    connection = connected.value;
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under scripts/with-test-env.sh";
  }

  // Each burst is found where the stimulus says it was heard, at its pitch.
  void expectBurstsOnTime(const Heard& heard,
                          const std::vector<test::ToneFlashStimulus::Burst>& bursts,
                          const char* track) {
    ASSERT_EQ(bursts.size(), std::size_t(kBursts)) << track;
    for (const auto& burst : bursts) {
      SCOPED_TRACE(std::string(track) + " burst " + std::to_string(burst.number));
      const auto onset = heard.onsetBetween(burst.soundHostTime - 0.45, burst.soundHostTime + 0.45);
      ASSERT_TRUE(onset);
      std::printf("%s burst %d: heard %+.1f ms from the stimulus's time, flash %+.1f ms\n", track,
                  burst.number, (onset->time - burst.soundHostTime) * 1000,
                  (burst.flashHostTime - burst.soundHostTime) * 1000);
      EXPECT_NEAR(onset->time, burst.soundHostTime, kTolerance);
      EXPECT_NEAR(burst.flashHostTime, burst.soundHostTime, kTolerance)
          << "the square flashed late";
      EXPECT_EQ(onset->number, burst.number) << "another burst's pitch";
    }
  }

  std::shared_ptr<PulseAudioConnection> connection;
};

// The streams start on an idle sink, whose latency is long until the
// stimulus's stream brings it down: stamps must follow that change.
TEST_F(AudioSyncIntegrationTest, MicrophoneAndSystemAudioAreStampedWhenTheBurstsWereHeard) {
  const std::string index =
      test::runCommand("pactl list short sources | awk '$2 == \"nullsink.monitor\" {print $1}'");
  ASSERT_FALSE(index.empty()) << "no null sink monitor";

  Heard microphone(kBursts);
  PulseAudioInputUnit unit(connection);
  ASSERT_EQ(unit.setDevice(static_cast<AudioDeviceID>(std::stoul(index) + 1)), 0);
  ASSERT_EQ(unit.setClientFormat(AudioStreamFormat::packedInt16(48'000, 1)), 0);
  unit.setInputCallback([&](const AudioInputSlice& slice) {
    microphone.add(slice.hostTime, 48'000, reinterpret_cast<const std::int16_t*>(slice.data),
                   slice.frames, 1);
  });
  ASSERT_EQ(unit.initialize(), 0);
  ASSERT_EQ(unit.start(), 0);

  Heard system(kBursts);
  DispatchQueue queue("AudioSyncTest.system");
  PulseAudioSystemAudioCapture capture(connection);
  ASSERT_EQ(capture.start(queue,
                          [&](const SystemAudioBuffer& buffer) {
                            system.add(double(buffer.presentationTime.count()) / 1e9,
                                       buffer.sampleRate, buffer.samples->data(), buffer.frames(),
                                       buffer.channels);
                          }),
            0);

  test::ToneFlashStimulus stimulus;
  ASSERT_TRUE(stimulus.start(kBursts));
  stimulus.waitUntilDone();
  unit.stop();
  capture.stop();
  queue.sync([] {});

  const auto bursts = stimulus.bursts();
  expectBurstsOnTime(microphone, bursts, "microphone");
  expectBurstsOnTime(system, bursts, "system audio");
}

}  // namespace
}  // namespace quendix
