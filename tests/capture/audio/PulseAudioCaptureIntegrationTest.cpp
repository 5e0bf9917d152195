// The microphone path on a running PulseAudio server with a null sink, and a
// sine source standing in for a microphone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "capture/audio/AudioDeviceManager.h"
#include "capture/audio/AudioFileManager.h"
#include "capture/audio/AudioFilesFixture.h"
#include "capture/audio/AudioOutputRoute.h"
#include "capture/audio/AudioRecordingError.h"
#include "capture/audio/AudioUnitConfigurator.h"
#include "foundation/MainLoop.h"
#include "platform/audio/linux/FfmpegAacFileWriter.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseAudioInputUnit.h"

namespace quendix {
namespace {

// One source name per process: the cases run side by side on one server, and
// a second source of the same name would be renamed and the first one's
// unload would take the name away from the other case.
const std::string kSourceName = "quendix_testmic_" + std::to_string(::getpid());
const char* const kSource = kSourceName.c_str();

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string loadSineSource() {
  return run(std::string("pactl load-module module-sine-source source_name=") + kSource +
             " frequency=440 rate=48000");
}

struct CountingDelegate : AudioDeviceManagerDelegate {
  std::atomic<int> calls{0};
  void handleDeviceDisconnection() override { ++calls; }
};

class PulseAudioCaptureIntegrationTest : public test::AudioFilesFixture {
 protected:
  void SetUp() override {
    auto connected = PulseAudioConnection::connect("Quendix tests");
    ASSERT_TRUE(connected.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
    connection = connected.value;
    hardware = std::make_unique<PulseAudioHardware>(connection);
    module = loadSineSource();
    ASSERT_FALSE(module.empty());
  }
  void TearDown() override {
    if (!module.empty()) run("pactl unload-module " + module);
  }

  MainLoop loop;
  std::shared_ptr<PulseAudioConnection> connection;
  std::unique_ptr<PulseAudioHardware> hardware;
  std::string module;
};

TEST_F(PulseAudioCaptureIntegrationTest, FindsTheSourceAndLeavesMonitorsAndSinksOut) {
  AudioDeviceManager manager(kSource, *hardware);
  manager.getInputDeviceID(kSource);
  EXPECT_NE(manager.inputDeviceID(), 0u);
  EXPECT_EQ(manager.getDeviceStreamFormat().sampleRate, 48000);
  EXPECT_EQ(manager.getDeviceChannelCount(), 1u);

  AudioDeviceManager monitor("nullsink.monitor", *hardware);
  EXPECT_THROW(monitor.getInputDeviceID("nullsink.monitor"), AudioRecordingError);
  AudioDeviceManager sink("nullsink", *hardware);
  EXPECT_THROW(sink.getInputDeviceID("nullsink"), AudioRecordingError);

  const auto output = defaultOutputDeviceID(*hardware);
  ASSERT_TRUE(output);
  EXPECT_EQ(hardware->deviceUID(*output).value, "nullsink");
  EXPECT_FALSE(isHeadphoneOutput(*hardware, *output));
}

TEST_F(PulseAudioCaptureIntegrationTest, CapturesSlicesIntoBothFiles) {
  AudioDeviceManager manager(kSource, *hardware);
  manager.getInputDeviceID(kSource);
  PulseAudioInputUnitFactory units(connection);
  FfmpegAacFileWriterFactory writers;
  AudioFileManager files("rec-1", writers, *defaults, tempFiles);
  AudioUnitConfigurator configurator(units);

  std::atomic<int> slices{0};
  std::atomic<std::uint32_t> largest{0};
  std::atomic<bool> heardSound{false};
  std::atomic<int> writeFailures{0};
  std::atomic<AudioStatus> lastFailure{0};
  std::promise<void> enough;
  configurator.configureAudioUnit(
      manager.inputDeviceID(), manager.getDeviceStreamFormat(), [&](const AudioInputSlice& s) {
        largest = std::max(largest.load(), s.frames);
        const auto* samples = reinterpret_cast<const std::int16_t*>(s.data);
        for (std::uint32_t i = 0; i < s.frames; ++i) {
          if (samples[i] != 0) heardSound = true;
        }
        if (AudioStatus status = files.writeAsync(s.frames, s.data, s.bytes)) {
          lastFailure = status;
          ++writeFailures;
        }
        if (++slices == 50) enough.set_value();
      });
  ASSERT_EQ(configurator.asbd(), AudioStreamFormat::packedInt16(48000, 1));
  files.createDualAudioFiles("audio", *configurator.asbd());
  configurator.startAudioUnit();
  ASSERT_EQ(enough.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(configurator.stopAudioUnit(), 0);
  const int atStop = slices;
  configurator.disposeAudioUnit();
  EXPECT_EQ(slices, atStop) << "no slice after stop returned";
  EXPECT_LE(largest, AudioInputUnit::kMaxSliceFrames);
  EXPECT_TRUE(heardSound);
  EXPECT_EQ(writeFailures, 0) << "last status " << lastFailure;
  files.prepareForCompletion();
  EXPECT_TRUE(files.companionURLsIfFilesExist());
}

TEST_F(PulseAudioCaptureIntegrationTest, ReportsTheLossOfTheSourceAndReconnects) {
  auto delegate = std::make_shared<CountingDelegate>();
  AudioDeviceManager manager(kSource, *hardware);
  manager.setDelegate(delegate);
  manager.getInputDeviceID(kSource);
  const AudioDeviceID first = manager.inputDeviceID();
  manager.setupDeviceDisconnectionListener();

  run("pactl unload-module " + module);
  module.clear();
  EXPECT_TRUE(loop.runUntil([&] { return delegate->calls > 0; }, std::chrono::seconds(10)));
  EXPECT_EQ(hardware->deviceIsAlive(first).value, 0u);
  EXPECT_THROW(manager.tryToReconnectDevice(), AudioRecordingError);

  module = loadSineSource();
  manager.tryToReconnectDevice();
  EXPECT_NE(manager.inputDeviceID(), first);
  EXPECT_TRUE(manager.isListenerRegistered());
}

}  // namespace
}  // namespace quendix
