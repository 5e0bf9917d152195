#include "capture/audio/AudioDeviceManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/AudioNumberText.h"
#include "capture/audio/AudioRecordingError.h"
#include "foundation/MainLoop.h"
#include "platform/audio/fake/FakeAudioHardware.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using Call = FakeAudioHardware::Call;
using Device = FakeAudioHardware::Device;

constexpr std::uint32_t kInt16Flags = 12;
constexpr std::uint32_t kFloatPacked = 9;

Device microphone(AudioDeviceID id, std::string uid, std::uint32_t channels = 1) {
  Device d;
  d.id = id;
  d.uid = std::move(uid);
  d.inputChannels = {channels};
  return d;
}

struct CountingDelegate : AudioDeviceManagerDelegate {
  int calls = 0;
  void handleDeviceDisconnection() override { ++calls; }
};

// A hardware layer with microphone "mic" as device 2, and a manager for it.
class ResolvedMicrophoneTest : public ::testing::Test {
 protected:
  ResolvedMicrophoneTest() { hardware.addDevice(microphone(2, "mic")); }

  // A manager that has found device 2 and, when asked, listens to it.
  std::unique_ptr<AudioDeviceManager> resolvedManager(bool listening) {
    auto manager = std::make_unique<AudioDeviceManager>("mic", hardware);
    manager->setDelegate(delegate);
    manager->getInputDeviceID("mic");
    if (listening) manager->setupDeviceDisconnectionListener();
    return manager;
  }

  MainLoop loop;
  FakeAudioHardware hardware;
  std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
};

// Which device a lookup finds, and what it logs on the way.
TEST(AudioDeviceManagerTest, LooksUpTheLiveInputDeviceByItsUniqueId) {
  struct Case {
    const char* name;
    std::vector<Device> devices;
    std::vector<std::pair<Call, AudioDeviceID>> failing;
    std::string wanted;
    AudioDeviceID expected;  // 0: microphoneNotFound
    std::vector<std::string> lines;
  };
  Device outputOnly = microphone(3, "mic");
  outputOnly.inputChannels.clear();
  Device dead = microphone(4, "mic");
  dead.alive = 0;
  Device noUid = microphone(6, "x");
  noUid.uid.reset();
  const Case cases[] = {
      {"first live match", {microphone(1, "other"), microphone(2, "mic"), microphone(5, "mic")}, {}, "mic", 2, {}},
      {"output-only device skipped silently", {outputOnly}, {}, "mic", 0,
       {"Input device not found for unique ID: mic"}},
      {"not alive, then a live one", {dead, microphone(5, "mic")}, {}, "mic", 5,
       {"Device found but not alive: mic"}},
      {"only a dead match", {dead}, {}, "mic", 0,
       {"Device found but not alive: mic", "Input device not found for unique ID: mic"}},
      {"alive check fails", {microphone(2, "mic")}, {{Call::deviceIsAlive, 2}}, "mic", 0,
       {"Device found but alive check failed for mic. OSStatus: -9",
        "Input device not found for unique ID: mic"}},
      {"comparison is case-sensitive", {microphone(2, "Mic")}, {}, "mic", 0,
       {"Input device not found for unique ID: mic"}},
      {"empty unique id", {microphone(2, "mic")}, {}, "", 0, {"Input device not found for unique ID: "}},
      {"no uid text", {noUid, microphone(7, "mic")}, {}, "mic", 7, {"Error getting device UID. OSStatus: 0"}},
      {"uid size fails", {microphone(2, "mic")}, {{Call::deviceUIDSize, 2}}, "mic", 0,
       {"Error getting device UID size. OSStatus: -9"}},
      {"stream configuration unreadable", {microphone(2, "mic")}, {{Call::inputStreamConfiguration, 2}}, "mic", 0,
       {"Input device not found for unique ID: mic"}},
      {"device list size fails", {microphone(2, "mic")}, {{Call::devicesDataSize, 0}}, "mic", 0,
       {"Failed to retrieve device data size. OSStatus: -9"}},
      {"device list fails", {microphone(2, "mic")}, {{Call::devices, 0}}, "mic", 0,
       {"Error getting device IDs. OSStatus: -9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioHardware hardware;
    for (const auto& d : c.devices) hardware.addDevice(d);
    for (const auto& [call, device] : c.failing) hardware.fail(call, -9, device);
    AudioDeviceManager manager(c.wanted, hardware);
    test::LogCapture log;
    if (c.expected) {
      manager.getInputDeviceID(c.wanted);
      EXPECT_EQ(manager.inputDeviceID(), c.expected);
    } else {
      try {
        manager.getInputDeviceID(c.wanted);
        ADD_FAILURE() << "expected microphoneNotFound";
      } catch (const AudioRecordingError& e) {
        EXPECT_EQ(e.kind(), AudioRecordingError::Kind::microphoneNotFound);
      }
      EXPECT_EQ(manager.inputDeviceID(), 0u);
    }
    for (const auto& line : c.lines) EXPECT_TRUE(log.find(line)) << line;
    if (c.lines.empty()) {
      EXPECT_EQ(log.count("ERROR"), 0u);
    }
  }
}

TEST_F(ResolvedMicrophoneTest, FailedLookupKeepsThePreviousDevice) {
  auto manager = resolvedManager(false);
  EXPECT_THROW(manager->getInputDeviceID("gone"), AudioRecordingError);
  EXPECT_EQ(manager->inputDeviceID(), 2u);
}

// The format reported to the recorder, repaired where unusable.
TEST(AudioDeviceManagerTest, RepairsUnusableDeviceFormats) {
  struct Case {
    const char* name;
    AudioStreamFormat reported;
    AudioStreamFormat expected;
    std::string warning;  // empty: no warning
  };
  const auto float6 = AudioStreamFormat{48000, AudioStreamFormat::kLinearPCM, kFloatPacked, 24, 1, 24, 6, 32, 0};
  auto nine = float6;
  nine.channelsPerFrame = 9;
  auto nineFixed = float6;
  nineFixed.channelsPerFrame = 1;
  auto slow = AudioStreamFormat::packedInt16(4000, 1);
  auto unpacked = AudioStreamFormat{48000, AudioStreamFormat::kLinearPCM, 4, 8, 1, 8, 2, 32, 0};
  auto twenty = AudioStreamFormat{44100, AudioStreamFormat::kLinearPCM, kInt16Flags, 6, 1, 6, 2, 20, 0};
  auto aac = AudioStreamFormat{48000, 0x61616320, 0, 0, 1024, 0, 2, 0, 0};
  auto noBytes = AudioStreamFormat{48000, AudioStreamFormat::kLinearPCM, kFloatPacked, 0, 1, 0, 1, 32, 0};
  auto floatUnpacked = AudioStreamFormat{96000, AudioStreamFormat::kLinearPCM, 1, 8, 1, 8, 1, 32, 0};
  const Case cases[] = {
      {"usable 6-channel float", float6, float6, ""},
      {"usable 16-bit", AudioStreamFormat::packedInt16(44100, 2), AudioStreamFormat::packedInt16(44100, 2), ""},
      {"9 channels", nine, nineFixed, "Device channel count 9 invalid, using mono"},
      {"rate too low", slow, AudioStreamFormat::packedInt16(44100, 1),
       "Device sample rate 4000.0 out of range, using 44.1kHz"},
      {"unpacked 32-bit", unpacked, AudioStreamFormat::packedInt16(48000, 2),
       "Standardizing device ASBD (unpacked PCM flags 4): flags 4 → 12, bits 32 → 16, SR=48000.0, CH=2"},
      {"20-bit", twenty, AudioStreamFormat::packedInt16(44100, 2),
       "Standardizing device ASBD (unusual bit depth 20): flags 12 → 12, bits 20 → 16"},
      {"not PCM", aac, AudioStreamFormat::packedInt16(48000, 2),
       "Standardizing device ASBD (non-PCM formatID 1633772320)"},
      {"packed float without sizes", noBytes, AudioStreamFormat::packedInt16(48000, 1),
       "(unusable PCM flags 9)"},
      {"float not packed", floatUnpacked, AudioStreamFormat::packedInt16(96000, 1), "(unpacked PCM flags 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioHardware hardware;
    Device d = microphone(2, "mic");
    d.inputFormat = c.reported;
    hardware.addDevice(d);
    AudioDeviceManager manager("mic", hardware);
    manager.getInputDeviceID("mic");
    test::LogCapture log;
    EXPECT_EQ(manager.getDeviceStreamFormat(), c.expected);
    if (c.warning.empty()) {
      EXPECT_EQ(log.count("WARNING"), 0u);
    } else {
      EXPECT_TRUE(log.find(c.warning)) << c.warning;
    }
    EXPECT_TRUE(log.find("Using device format: SR=" + audioDecimal(c.expected.sampleRate) +
                         ", CH=" + std::to_string(c.expected.channelsPerFrame)));
  }
}

// The format built when the device reports none: nominal rate and channels.
TEST(AudioDeviceManagerTest, BuildsAFallbackFromTheNominalRateAndChannels) {
  struct Case {
    const char* name;
    double nominalRate;
    bool rateFails;
    std::vector<std::uint32_t> channels;
    bool configurationFails;
    AudioStreamFormat expected;
    std::string line;
  };
  const Case cases[] = {
      {"usable", 32000, false, {2}, false, AudioStreamFormat::packedInt16(32000, 2),
       "Using device nominal sample rate: 32000.0"},
      {"rate 0", 0, false, {1}, false, AudioStreamFormat::packedInt16(44100, 1),
       "Invalid nominal sample rate 0.0, using 44.1kHz"},
      {"rate unreadable", 48000, true, {1}, false, AudioStreamFormat::packedInt16(44100, 1),
       "Failed to get nominal sample rate. OSStatus: -9. Using default 44.1kHz."},
      {"8 channels over buffers", 48000, false, {6, 2}, false, AudioStreamFormat::packedInt16(48000, 2),
       "Detected 8 input channels"},
      {"9 channels", 48000, false, {9}, false, AudioStreamFormat::packedInt16(48000, 1),
       "Invalid channel count 9, using mono"},
      {"configuration unreadable", 48000, false, {2}, true, AudioStreamFormat::packedInt16(48000, 1),
       "Failed to get stream configuration. OSStatus: -9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioHardware hardware;
    Device d = microphone(2, "mic");
    d.inputChannels = c.channels;
    d.nominalSampleRate = c.nominalRate;
    hardware.addDevice(d);
    AudioDeviceManager manager("mic", hardware);
    manager.getInputDeviceID("mic");
    hardware.fail(Call::inputStreamFormat, -5);
    if (c.rateFails) hardware.fail(Call::nominalSampleRate, -9);
    if (c.configurationFails) hardware.fail(Call::inputStreamConfiguration, -9);
    test::LogCapture log;
    EXPECT_EQ(manager.getDeviceStreamFormat(), c.expected);
    EXPECT_TRUE(log.find("Failed to get device stream format. OSStatus: -5. Creating fallback format."));
    EXPECT_TRUE(log.find(c.line)) << c.line;
  }
}

TEST(AudioDeviceManagerTest, StreamFormatNeedsAResolvedDevice) {
  FakeAudioHardware hardware;
  AudioDeviceManager manager("mic", hardware);
  EXPECT_THROW(manager.getDeviceStreamFormat(), AudioRecordingError);
}

TEST_F(ResolvedMicrophoneTest, RegistersOnceAndKeepsARegistrationWhoseRemovalFailed) {
  test::LogCapture log;
  AudioDeviceManager manager("mic", hardware);
  manager.setupDeviceDisconnectionListener();
  EXPECT_TRUE(log.find("Cannot setup device listener: No valid device ID"));
  manager.getInputDeviceID("mic");
  manager.setupDeviceDisconnectionListener();
  manager.setupDeviceDisconnectionListener();
  EXPECT_EQ(hardware.listenerCount(2), 1u);
  EXPECT_TRUE(log.find("Device disconnection listener already registered"));

  hardware.fail(Call::removeDeviceAliveListener, -7);
  manager.removeDeviceDisconnectionListener();
  EXPECT_TRUE(manager.isListenerRegistered());
  EXPECT_TRUE(log.find("Failed to remove device disconnection listener. OSStatus: -7 — leaving "
                       "isListenerRegistered=true for retry"));
  hardware.fail(Call::removeDeviceAliveListener, 0);
  manager.removeDeviceDisconnectionListener();
  manager.removeDeviceDisconnectionListener();
  EXPECT_FALSE(manager.isListenerRegistered());
  EXPECT_EQ(hardware.listenerCount(2), 0u);
  EXPECT_EQ(log.count("Device disconnection listener removed successfully"), 1u);
}

TEST_F(ResolvedMicrophoneTest, ReconnectsToTheSameUniqueIdUnderANewDevice) {
  auto resolved = resolvedManager(true);
  AudioDeviceManager& manager = *resolved;
  hardware.setAlive(2, 0);
  EXPECT_THROW(manager.tryToReconnectDevice(), AudioRecordingError);
  EXPECT_EQ(manager.inputDeviceID(), 2u);

  hardware.addDevice(microphone(9, "mic"));
  test::LogCapture log;
  manager.tryToReconnectDevice();
  EXPECT_EQ(manager.inputDeviceID(), 9u);
  EXPECT_EQ(hardware.listenerCount(9), 1u);
  EXPECT_TRUE(log.find("Device reconnected successfully"));

  // A removal that fails leaves the listener on the old device only.
  hardware.fail(Call::removeDeviceAliveListener, -7);
  hardware.addDevice(microphone(11, "mic"));
  hardware.setAlive(9, 0);
  manager.tryToReconnectDevice();
  EXPECT_EQ(manager.inputDeviceID(), 11u);
  EXPECT_EQ(hardware.listenerCount(9), 1u);
  EXPECT_EQ(hardware.listenerCount(11), 0u);
  EXPECT_TRUE(log.find("Device disconnection listener already registered"));
  hardware.fail(Call::removeDeviceAliveListener, 0);
}

TEST_F(ResolvedMicrophoneTest, TellsTheDelegateOnTheMainQueueOncePerLossNotice) {
  auto manager = resolvedManager(true);
  test::LogCapture log;

  hardware.notifyAliveChanged(2);  // still alive: nothing
  loop.runPending();
  EXPECT_EQ(delegate->calls, 0);

  hardware.setAlive(2, 0);
  hardware.notifyAliveChanged(2);
  hardware.notifyAliveChanged(2);
  EXPECT_EQ(delegate->calls, 0) << "the delegate hears on the main queue";
  loop.runPending();
  EXPECT_EQ(delegate->calls, 2);
  EXPECT_EQ(log.count("Audio device disconnected"), 2u);

  hardware.fail(Call::deviceIsAlive, -3);
  hardware.notifyAliveChanged(2);
  loop.runPending();
  EXPECT_EQ(delegate->calls, 2);
  EXPECT_TRUE(log.find("Device-alive property read failed in disconnect listener. OSStatus: -3"));
}

// A listener whose removal failed can still be called by the hardware after
// the manager has gone; the notice must reach nothing.
TEST_F(ResolvedMicrophoneTest, LateNoticeAfterDestructionReachesNothing) {
  test::LogCapture log;
  auto manager = resolvedManager(true);
  hardware.fail(Call::removeDeviceAliveListener, -7);
  manager.reset();
  EXPECT_TRUE(log.find("AudioDeviceManager deinit with listener still registered — retrying remove"));
  EXPECT_TRUE(log.find("AudioDeviceManager deinit: listener remove still failed"));
  ASSERT_EQ(hardware.listenerCount(2), 1u);

  hardware.setAlive(2, 0);
  hardware.notifyAliveChanged(2);
  loop.runPending();
  EXPECT_EQ(delegate->calls, 0);
  EXPECT_EQ(log.count("Audio device disconnected"), 0u);
}

}  // namespace
}  // namespace quendix
