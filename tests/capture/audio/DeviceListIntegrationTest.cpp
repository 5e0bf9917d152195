// The launcher's device list and level meter on a running PulseAudio server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "capture/audio/RecordingDevices.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseAudioLevelMeter.h"

namespace quendix {
namespace {

const std::string kSource = "quendix_listmic_" + std::to_string(::getpid());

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

TEST(DeviceListIntegrationTest, ListsTheSourceAndMeasuresItsLevel) {
  auto connected = PulseAudioConnection::connect("Quendix tests");
  ASSERT_TRUE(connected.ok()) << "no PulseAudio server: run under scripts/with-test-env.sh";
  PulseAudioHardware hardware(connected.value);
  const std::string module =
      run("pactl load-module module-sine-source source_name=" + kSource + " frequency=440 rate=48000");
  ASSERT_FALSE(module.empty());

  RecordingDevices devices(hardware);
  const auto microphones = devices.listMicrophones();
  const auto found = std::find_if(microphones.begin(), microphones.end(),
                                  [](const RecordingDevices::Device& d) { return d.id == kSource; });
  EXPECT_NE(found, microphones.end());
  EXPECT_TRUE(std::none_of(microphones.begin(), microphones.end(),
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
  run("pactl unload-module " + module);
}

}  // namespace
}  // namespace quendix
