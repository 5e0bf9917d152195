#include "capture/audio/AudioOutputRoute.h"

#include <gtest/gtest.h>

#include "capture/audio/HeadphoneOutputProbe.h"
#include "platform/audio/fake/FakeAudioHardware.h"

namespace quendix {
namespace {

using Call = FakeAudioHardware::Call;
using Form = AudioOutputForm;
using Transport = AudioTransportType;

TEST(AudioOutputRouteTest, DecidesHeadphonesFromFormThenNameThenTransport) {
  struct Case {
    const char* name;
    Form form;
    Transport transport;
    bool nameUnreadable;
    bool transportUnreadable;
    bool headphones;
  };
  const Case cases[] = {
      {"Built-in Audio Analog Stereo", Form::headphones, Transport::builtIn, false, false, true},
      {"Jabra headset", Form::speakers, Transport::usb, false, false, false},
      {"Built-in Speakers", Form::unknown, Transport::bluetooth, false, false, false},
      {"Anything", Form::unknown, Transport::bluetooth, false, false, true},
      {"Anything", Form::unknown, Transport::bluetoothLE, false, false, true},
      {"Bose QC", Form::unknown, Transport::unknown, false, false, true},
      {"USB Headset", Form::unknown, Transport::usb, false, false, true},
      {"Studio Monitor", Form::unknown, Transport::unknown, false, false, false},
      {"Headphone amp monitor", Form::unknown, Transport::unknown, false, false, true},
      {"HEADCASE DAC", Form::unknown, Transport::usb, false, false, true},
      {"HEADCASE DAC", Form::unknown, Transport::builtIn, false, false, false},
      {"Null Output", Form::unknown, Transport::unknown, false, false, false},
      {"Built-in", Form::unknown, Transport::bluetooth, true, false, true},
      {"Headphones", Form::unknown, Transport::bluetooth, false, true, true},
      {"HEADCASE DAC", Form::unknown, Transport::usb, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioHardware hardware;
    FakeAudioHardware::Device device;
    device.id = 0x8000'0001;
    device.name = c.name;
    device.transport = c.transport;
    device.outputForm = c.form;
    hardware.addDevice(device);
    if (c.nameUnreadable) hardware.fail(Call::deviceName, -1);
    if (c.transportUnreadable) hardware.fail(Call::transportType, -1);
    hardware.setDefaultOutputDevice(device.id);
    EXPECT_EQ(isHeadphoneOutput(hardware, device.id), c.headphones);
    EXPECT_EQ(HeadphoneOutputProbe(hardware).defaultOutputIsHeadphones(), c.headphones);
  }
}

TEST(AudioOutputRouteTest, NoDefaultOutputGivesNothing) {
  FakeAudioHardware hardware;
  EXPECT_FALSE(defaultOutputDeviceID(hardware));
  EXPECT_FALSE(HeadphoneOutputProbe(hardware).defaultOutputIsHeadphones());
  hardware.setDefaultOutputDevice(5);
  hardware.fail(Call::defaultOutputDevice, -1);
  EXPECT_FALSE(defaultOutputDeviceID(hardware));
}

}  // namespace
}  // namespace quendix
