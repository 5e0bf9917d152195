#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/audio/AudioOutputRoute.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "support/WaitUntil.h"

namespace quendix {
namespace {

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

// The app-sound caption asks whether the default output is headphones: the
// answer for null sinks whose description and bus are chosen here.
TEST(HeadphoneOutputIntegration, TheDefaultSinksDescriptionAndBusDecide) {
  auto connection = PulseAudioConnection::connect("launcher test");
  if (!connection.ok()) GTEST_SKIP() << "no PulseAudio server";
  PulseAudioHardware hardware(connection.value);
  const std::string previous = run("pactl get-default-sink 2>/dev/null");

  struct Case {
    const char* sink;
    const char* properties;
    bool headphones;
  };
  const Case cases[] = {
      {"launcher_test_headset", "device.description='USB Headset' device.bus=usb", true},
      {"launcher_test_buds", "device.description='Pocket Buds' device.bus=bluetooth", true},
      {"launcher_test_speakers", "device.description='Desk Speakers' device.bus=bluetooth", false},
      {"launcher_test_plain", "device.description='Line Out' device.bus=pci", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sink);
    const std::string module = run(std::string("pactl load-module module-null-sink sink_name=") +
                                   c.sink + " \"sink_properties=\\\"" + c.properties + "\\\"\"");
    ASSERT_FALSE(module.empty()) << "the null sink could not be loaded";
    run(std::string("pactl set-default-sink ") + c.sink);
    bool answered = false;
    EXPECT_TRUE(test::waitUntil([&] {
      const auto device = defaultOutputDeviceID(hardware);
      if (!device) return false;
      const auto uid = hardware.deviceUID(*device);
      if (!uid.ok() || uid.value != c.sink) return false;
      answered = true;
      return isHeadphoneOutput(hardware, *device) == c.headphones;
    })) << (answered ? "wrong answer" : "the sink never became the default");
    run("pactl unload-module " + module);
  }
  if (!previous.empty()) run("pactl set-default-sink " + previous);
}

}  // namespace
}  // namespace quendix
