// System audio on a running PulseAudio server: a tone played into the null
// sink, recorded from its monitor.
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "capture/audio/PulseAudioCommands.h"
#include "capture/audio/AudioFilesFixture.h"
#include "capture/audio/SystemAudioRecorder.h"
#include "platform/audio/linux/AacSystemAudioWriter.h"
#include "platform/audio/linux/FfmpegAacFileWriter.h"
#include "platform/audio/linux/PulseAudioSystemAudioCapture.h"

namespace quendix {
namespace {

class SystemAudioIntegrationTest : public test::AudioFilesFixture {
 protected:
  void SetUp() override {
    auto connected = PulseAudioConnection::connect("Quendix tests");
    ASSERT_TRUE(connected.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
    connection = connected.value;
    ASSERT_EQ(test::runCommand("pactl get-default-sink"), "nullsink");
  }
  void TearDown() override {
    if (!tone.empty()) test::unloadModule(tone);
  }

  std::shared_ptr<PulseAudioConnection> connection;
  FfmpegAacFileWriterFactory files;
  AacSystemAudioWriterFactory writers{files};
  std::string tone;
};

TEST_F(SystemAudioIntegrationTest, AToneIntoTheNullSinkLandsInTheSystemAudioTrack) {
  tone = test::runCommand("pactl load-module module-sine sink=nullsink frequency=660");
  ASSERT_FALSE(tone.empty());
  auto recorder = SystemAudioRecorder::create("rec-1", true, {writers, tempFiles});
  PulseAudioSystemAudioCapture capture(connection);
  ASSERT_EQ(attachSystemAudioOutput(capture, recorder), 0);
  // The null sink hands its monitor whole blocks of its latency (up to 2 s).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (recorder->appendedSampleCount() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GT(recorder->appendedSampleCount(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  recorder->pause();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder->resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  capture.stop();
  const auto file = recorder->complete();
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, folder() / "system-audio.m4a");
  EXPECT_GT(recorder->appendedSampleCount(), 50);
  // Seconds of 256 kbit/s AAC: tens of kilobytes.
  EXPECT_GT(std::filesystem::file_size(*file), 20'000u);
}

}  // namespace
}  // namespace quendix
