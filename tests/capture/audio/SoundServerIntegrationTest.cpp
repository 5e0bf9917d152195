// The program's one sound-server connection on a running PulseAudio server:
// the launcher's level meter, a recording's microphone and its system audio
// each on a stream of their own over it, at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "capture/audio/PulseAudioCommands.h"
#include "foundation/DispatchQueue.h"
#include "platform/audio/linux/PulseAudioServer.h"
#include "support/ScopedEnv.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

const std::string kSource = test::processSourceName("quendix_sharedmic");

class SoundServerIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto connected = PulseAudioServer::connect("Quendix tests");
    ASSERT_TRUE(connected.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
    server = connected.value;
    module = test::loadSineSource(kSource);
    ASSERT_FALSE(module.empty());
    for (AudioDeviceID id : server->hardware().devices().value)
      if (server->hardware().deviceUID(id).value == kSource) source = id;
    ASSERT_NE(source, 0u);
  }
  void TearDown() override {
    if (!module.empty()) test::unloadModule(module);
  }

  std::shared_ptr<PulseAudioServer> server;
  std::string module;
  AudioDeviceID source = 0;
};

TEST_F(SoundServerIntegrationTest, StreamsOnTheOneConnectionRunSideBySideAndOutliveIt) {
  auto meter = server->levelMeters().makeLevelMeter();
  ASSERT_EQ(meter->start(source), 0);

  auto made = server->inputUnits().makeInputUnit();
  ASSERT_TRUE(made.ok());
  auto unit = std::move(made.value);
  std::atomic<int> slices{0};
  ASSERT_EQ(unit->setDevice(source), 0);
  ASSERT_EQ(unit->setClientFormat(AudioStreamFormat::packedInt16(48000, 1)), 0);
  ASSERT_EQ(unit->setInputCallback([&slices](const AudioInputSlice&) { ++slices; }), 0);
  ASSERT_EQ(unit->initialize(), 0);
  ASSERT_EQ(unit->start(), 0);

  DispatchQueue queue("com.quendix.tests.systemAudio");
  auto systemAudio = server->makeSystemAudioCapture();
  auto secondSystemAudio = server->makeSystemAudioCapture();
  ASSERT_EQ(systemAudio->start(queue, [](const SystemAudioBuffer&) {}), 0);
  ASSERT_EQ(secondSystemAudio->start(queue, [](const SystemAudioBuffer&) {}), 0);

  ASSERT_TRUE(test::waitUntil([&] { return meter->powerLevel().has_value() && slices > 10; }));
  EXPECT_GT(*meter->powerLevel(), -40.0f) << "a sine source is loud";

  // The meter closing (the launcher hiding) leaves the recording's streams
  // running, and so does the last holder of the server letting it go: the
  // connection stays with the streams on it.
  meter->stop();
  meter.reset();
  secondSystemAudio->stop();
  server.reset();
  const int before = slices;
  EXPECT_TRUE(test::waitUntil([&] { return slices > before + 10; }));

  systemAudio->stop();
  EXPECT_EQ(unit->stop(), 0);
  EXPECT_EQ(unit->uninitialize(), 0);
  const int atStop = slices;
  unit.reset();
  systemAudio.reset();
  EXPECT_EQ(slices, atStop) << "no slice after stop returned";
}

TEST(SoundServerAbsentIntegrationTest, NoServerGivesNoConnectionAndSpawnsNone) {
  test::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/quendix-no-server");
  const auto connected = PulseAudioServer::connect("Quendix tests");
  EXPECT_FALSE(connected.ok());
  EXPECT_EQ(connected.value, nullptr);
}

}  // namespace
}  // namespace quendix
