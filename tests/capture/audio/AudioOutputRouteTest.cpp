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
    bool nameUnreadable = false;
    bool transportUnreadable = false;
    bool headphones;
  };
  const Case cases[] = {
      {.name = "Built-in Audio Analog Stereo",
       .form = Form::headphones,
       .transport = Transport::builtIn,
       .headphones = true},
      {.name = "Jabra headset",
       .form = Form::speakers,
       .transport = Transport::usb,
       .headphones = false},
      {.name = "Built-in Speakers",
       .form = Form::unknown,
       .transport = Transport::bluetooth,
       .headphones = false},
      {.name = "Anything",
       .form = Form::unknown,
       .transport = Transport::bluetooth,
       .headphones = true},
      {.name = "Anything",
       .form = Form::unknown,
       .transport = Transport::bluetoothLE,
       .headphones = true},
      {.name = "Bose QC",
       .form = Form::unknown,
       .transport = Transport::unknown,
       .headphones = true},
      {.name = "USB Headset",
       .form = Form::unknown,
       .transport = Transport::usb,
       .headphones = true},
      {.name = "Studio Monitor",
       .form = Form::unknown,
       .transport = Transport::unknown,
       .headphones = false},
      {.name = "Headphone amp monitor",
       .form = Form::unknown,
       .transport = Transport::unknown,
       .headphones = true},
      {.name = "HEADCASE DAC",
       .form = Form::unknown,
       .transport = Transport::usb,
       .headphones = true},
      {.name = "HEADCASE DAC",
       .form = Form::unknown,
       .transport = Transport::builtIn,
       .headphones = false},
      {.name = "Null Output",
       .form = Form::unknown,
       .transport = Transport::unknown,
       .headphones = false},
      {.name = "Built-in",
       .form = Form::unknown,
       .transport = Transport::bluetooth,
       .nameUnreadable = true,
       .headphones = true},
      {.name = "Headphones",
       .form = Form::unknown,
       .transport = Transport::bluetooth,
       .transportUnreadable = true,
       .headphones = true},
      {.name = "HEADCASE DAC",
       .form = Form::unknown,
       .transport = Transport::usb,
       .transportUnreadable = true,
       .headphones = false},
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
