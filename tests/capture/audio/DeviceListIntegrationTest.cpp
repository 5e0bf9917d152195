// The launcher's device list and level meter on a running PulseAudio server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "capture/audio/PulseAudioCommands.h"
#include "capture/audio/RecordingDevices.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseAudioLevelMeter.h"

namespace quendix {
namespace {

const std::string kSource = test::processSourceName("quendix_listmic");

TEST(DeviceListIntegrationTest, ListsTheSourceAndMeasuresItsLevel) {
  auto connected = PulseAudioConnection::connect("Quendix tests");
  ASSERT_TRUE(connected.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
  PulseAudioHardware hardware(connected.value);
  const std::string module = test::loadSineSource(kSource);
  ASSERT_FALSE(module.empty());

  RecordingDevices devices(hardware);
  const auto microphones = devices.listMicrophones();
  const auto found =
      std::find_if(microphones.begin(), microphones.end(),
                   [](const RecordingDevices::Device& d) { return d.id == kSource; });
  EXPECT_NE(found, microphones.end());
  EXPECT_TRUE(
      std::none_of(microphones.begin(), microphones.end(),
                   [](const RecordingDevices::Device& d) { return d.id == "nullsink.monitor"; }));

  AudioDeviceID device = 0;
  for (AudioDeviceID id : hardware.devices().value) {
    if (hardware.deviceUID(id).value == kSource) device = id;
  }
  ASSERT_NE(device, 0u);
  PulseAudioLevelMeter meter(connected.value);
  ASSERT_EQ(meter.start(device), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!meter.powerLevel() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(meter.powerLevel());
  EXPECT_GT(*meter.powerLevel(), -40.0f) << "a sine source is loud";
  meter.stop();
  test::unloadModule(module);
}

}  // namespace
}  // namespace quendix
