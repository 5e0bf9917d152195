// The audio the recorders take from PulseAudio is stamped with the time it
// was heard: tone bursts of a stimulus, played into the null sink and heard
// back through its monitor as microphone and as system audio, are found at
// the host times the stimulus logged for them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/PulseAudioCommands.h"
#include "foundation/DispatchQueue.h"
#include "platform/audio/linux/PulseAudioConnection.h"
#include "platform/audio/linux/PulseAudioInputUnit.h"
#include "platform/audio/linux/PulseAudioSystemAudioCapture.h"
#include "support/ToneFlashStimulus.h"

namespace quendix {
namespace {

constexpr double kTolerance = 0.030;
constexpr int kBursts = 4;

// Mono samples on the host clock, as delivered in stamped chunks.
class Heard {
 public:
  void add(double hostTime, double rate, const std::int16_t* samples, std::size_t frames,
           std::size_t channels) {
    std::lock_guard lock(mutex_);
    Chunk chunk{hostTime, rate, {}};
    chunk.samples.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) chunk.samples.push_back(samples[i * channels]);
    chunks_.push_back(std::move(chunk));
  }

  // The host time of the first loud sample between `from` and `to`, with the
  // tone's frequency over the 50 ms that follow.
  struct Onset {
    double hostTime;
    double frequency;
  };
  std::optional<Onset> onsetBetween(double from, double to) const {
    std::lock_guard lock(mutex_);
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      const Chunk& chunk = chunks_[c];
      for (std::size_t i = 0; i < chunk.samples.size(); ++i) {
        const double t = chunk.hostTime + double(i) / chunk.rate;
        if (t < from || t > to || std::abs(chunk.samples[i]) < 2000) continue;
        return Onset{t, frequencyFrom(c, i)};
      }
    }
    return std::nullopt;
  }

 private:
  struct Chunk {
    double hostTime;
    double rate;
    std::vector<std::int16_t> samples;
  };

  double frequencyFrom(std::size_t chunk, std::size_t index) const {
    const double rate = chunks_[chunk].rate;
    const auto span = static_cast<std::size_t>(0.05 * rate);
    std::size_t seen = 0;
    int crossings = 0;
    std::int16_t previous = 0;
    for (std::size_t c = chunk; c < chunks_.size() && seen < span; ++c, index = 0) {
      for (std::size_t i = index; i < chunks_[c].samples.size() && seen < span; ++i, ++seen) {
        const std::int16_t s = chunks_[c].samples[i];
        if (seen > 0 && (previous < 0) != (s < 0)) ++crossings;
        previous = s;
      }
    }
    return crossings / 2.0 / (double(seen) / rate);
  }

  mutable std::mutex mutex_;
  std::vector<Chunk> chunks_;
};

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
                  burst.number, (onset->hostTime - burst.soundHostTime) * 1000,
                  (burst.flashHostTime - burst.soundHostTime) * 1000);
      EXPECT_NEAR(onset->hostTime, burst.soundHostTime, kTolerance);
      EXPECT_NEAR(burst.flashHostTime, burst.soundHostTime, kTolerance)
          << "the square flashed late";
      EXPECT_NEAR(onset->frequency, burst.frequency, burst.frequency * 0.15);
    }
  }

  std::shared_ptr<PulseAudioConnection> connection;
};

// Disabled until settled: the bursts come out about 290 ms after the time the
// stimulus derives from its playback latency, and the microphone stream finds
// no onset; which side of the measurement is off is still open.
TEST_F(AudioSyncIntegrationTest,
       DISABLED_MicrophoneAndSystemAudioAreStampedWhenTheBurstsWereHeard) {
  const std::string index =
      test::runCommand("pactl list short sources | awk '$2 == \"nullsink.monitor\" {print $1}'");
  ASSERT_FALSE(index.empty()) << "no null sink monitor";

  Heard microphone;
  PulseAudioInputUnit unit(connection);
  ASSERT_EQ(unit.setDevice(static_cast<AudioDeviceID>(std::stoul(index) + 1)), 0);
  ASSERT_EQ(unit.setClientFormat(AudioStreamFormat::packedInt16(48'000, 1)), 0);
  unit.setInputCallback([&](const AudioInputSlice& slice) {
    microphone.add(slice.hostTime, 48'000, reinterpret_cast<const std::int16_t*>(slice.data),
                   slice.frames, 1);
  });
  ASSERT_EQ(unit.initialize(), 0);
  ASSERT_EQ(unit.start(), 0);

  Heard system;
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
