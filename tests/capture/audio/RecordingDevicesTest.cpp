#include "capture/audio/RecordingDevices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/MicLevelMonitor.h"
#include "support/LogCapture.h"
#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "platform/audio/fake/FakeAudioHardware.h"
#include "platform/audio/fake/FakeAudioLevelMeter.h"
#include "platform/audio/fake/FakeMicrophoneAuthorization.h"

namespace quendix {
namespace {

using Device = RecordingDevices::Device;
using HardwareDevice = FakeAudioHardware::Device;
using Call = FakeAudioHardware::Call;

HardwareDevice input(AudioDeviceID id, std::optional<std::string> uid, std::string name) {
  HardwareDevice d;
  d.id = id;
  d.uid = std::move(uid);
  d.inputChannels = {1};
  d.name = std::move(name);
  return d;
}

TEST(RecordingDevicesTest, ListsTheLiveInputDevicesThatHaveAUniqueId) {
  FakeAudioHardware hardware;
  auto dead = input(1, "dead", "Dead Mic");
  dead.alive = 0;
  auto output = input(2, "speakers", "Speakers");
  output.inputChannels.clear();
  auto defaultWithoutChannels = input(3, "default", "Default Mic");
  defaultWithoutChannels.inputChannels.clear();
  auto unknownAlive = input(4, "unknown", "Unknown Alive");
  auto noName = input(6, "noname", "");
  for (const auto& d : {dead, output, defaultWithoutChannels, unknownAlive, input(5, std::nullopt, "No Uid"),
                        noName}) {
    hardware.addDevice(d);
  }
  hardware.fail(Call::deviceIsAlive, -1, 4);
  hardware.fail(Call::deviceName, -1, 6);
  hardware.setDefaultInputDevice(3);
  RecordingDevices devices(hardware);
  EXPECT_EQ(devices.listMicrophones(),
            (std::vector<Device>{{"default", "Default Mic"}, {"noname", "Microphone"}, {"unknown", "Unknown Alive"}}));
  EXPECT_EQ(devices.defaultMicrophone(), (Device{"default", "Default Mic"}));
  EXPECT_TRUE(devices.listCameras().empty());

  hardware.setDefaultInputDevice(5);
  EXPECT_EQ(devices.defaultMicrophone(), std::nullopt) << "a default without a unique id";
  hardware.fail(Call::devices, -1);
  EXPECT_TRUE(devices.listMicrophones().empty());
}

TEST(RecordingDevicesTest, SortsByNameIgnoringCaseAndKeepsTheFoundOrderOfEqualNames) {
  std::vector<Device> found{{"1", "b Mic"}, {"2", "A Mic"}, {"3", "a mic"}};
  RecordingDevices::sortByName(found);
  EXPECT_EQ(found, (std::vector<Device>{{"2", "A Mic"}, {"3", "a mic"}, {"1", "b Mic"}}));
}

TEST(RecordingDevicesTest, CachesTheLastListingAndHandsItToTheMainQueue) {
  MainLoop loop;
  FakeAudioHardware hardware;
  hardware.addDevice(input(1, "mic", "Mic"));
  RecordingDevices devices(hardware, [] { return std::vector<Device>{{"cam-b", "b"}, {"cam-a", "A"}}; });
  EXPECT_EQ(devices.lastSnapshot(), std::nullopt);
  std::optional<RecordingDevices::Snapshot> delivered;
  devices.loadSnapshot([&](const RecordingDevices::Snapshot& s) { delivered = s; });
  ASSERT_TRUE(loop.runUntil([&] { return delivered.has_value(); }));
  const std::vector<Device> microphones{{"mic", "Mic"}};
  EXPECT_EQ(delivered->microphones, microphones);
  const std::vector<Device> cameras{{"cam-a", "A"}, {"cam-b", "b"}};
  EXPECT_EQ(delivered->cameras, cameras);
  EXPECT_EQ(devices.lastSnapshot(), delivered);
}

TEST(MicLevelMonitorTest, MapsDecibelsOntoTheMeter) {
  const std::pair<float, float> cases[] = {{-160, 0}, {-50, 0}, {-25, 0.5f}, {-12.5f, 0.75f}, {0, 1}, {6, 1}};
  for (const auto& [decibels, level] : cases) EXPECT_FLOAT_EQ(MicLevelMonitor::level(decibels), level) << decibels;
}

class MicLevelMonitorRunTest : public ::testing::Test {
 protected:
  MicLevelMonitorRunTest() {
    hardware.addDevice(input(7, "usb-mic", "USB Mic"));
    hardware.addDevice(input(8, "built-in", "Built-in"));
    hardware.setDefaultInputDevice(8);
  }
  std::vector<float> tick(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      clock.advance(std::chrono::nanoseconds(1'000'000'000 / 15));
      loop.runPending();
    }
    return levels;
  }

  test::LogCapture log;  // before the clock: no log file writer reads it afterwards
  VirtualClock clock;
  ScopedClock scoped{clock};
  MainLoop loop;
  FakeAudioHardware hardware;
  FakeAudioLevelMeterFactory meters;
  FakeMicrophoneAuthorization authorization;
  std::vector<float> levels;
  std::shared_ptr<MicLevelMonitor> monitor = MicLevelMonitor::create({hardware, meters, authorization});
};

TEST_F(MicLevelMonitorRunTest, ReportsTheChosenMicrophoneFifteenTimesASecond) {
  meters.setPowerLevel(-25);
  monitor->start("usb-mic", [&](float level) { levels.push_back(level); });
  monitor->start("usb-mic", [&](float) { ADD_FAILURE() << "the running monitor keeps its callback"; });
  while (meters.running() == 0) std::this_thread::yield();
  EXPECT_EQ(tick(15), std::vector<float>(15, 0.5f));
  monitor->stop();
  EXPECT_EQ(tick(5).size(), 15u) << "no level once stopped";
  monitor->start("gone", [&](float level) { levels.push_back(level); });
  tick(1);
  while (meters.started().size() < 2) std::this_thread::yield();
  EXPECT_EQ(meters.started(), (std::vector<AudioDeviceID>{7, 8})) << "an unknown id falls back to the default";
}

TEST_F(MicLevelMonitorRunTest, WithoutMicrophoneAccessNothingRuns) {
  authorization.setStatus(MicrophoneAuthorization::Status::denied);
  meters.setPowerLevel(0);
  monitor->start("usb-mic", [&](float level) { levels.push_back(level); });
  EXPECT_FALSE(monitor->isRunning());
  EXPECT_TRUE(tick(3).empty());
}

}  // namespace
}  // namespace quendix
