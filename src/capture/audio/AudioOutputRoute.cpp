#include "capture/audio/AudioOutputRoute.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/Text.h"

namespace quendix {
namespace {

bool containsAny(const std::string& name, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return name.find(w) != std::string::npos; });
}

}  // namespace

std::optional<AudioDeviceID> defaultOutputDeviceID(AudioHardware& hardware) {
  const auto read = hardware.defaultOutputDevice();
  if (!read.ok() || read.value == 0) return std::nullopt;
  return read.value;
}

bool isHeadphoneOutput(AudioHardware& hardware, AudioDeviceID device) {
  const auto form = hardware.outputForm(device);
  if (form.ok() && form.value == AudioOutputForm::headphones) return true;
  if (form.ok() && form.value == AudioOutputForm::speakers) return false;

  std::optional<std::string> name;
  if (auto read = hardware.deviceName(device); read.ok()) {
    name = asciiLowercased(read.value);
  }
  std::optional<AudioTransportType> transport;
  if (auto read = hardware.transportType(device); read.ok()) transport = read.value;

  if (name && containsAny(*name, {"speaker", "studio display", "built-in", "internal", "soundbar",
                                  "homepod", "soundlink", "boombox"})) {
    return false;
  }
  if (transport == AudioTransportType::bluetooth || transport == AudioTransportType::bluetoothLE) {
    return true;
  }
  if (name &&
      containsAny(*name, {"headphone", "headset", "airpod", "earpod", "earbud", "beats", "wh-1000",
                          "sony wh", "bose", "jabra", "plantronics", "usb headset"})) {
    return true;
  }
  if (name && containsAny(*name, {"speaker", "studio display", "built-in", "internal", "monitor",
                                  "soundbar", "homepod"})) {
    return false;
  }
  return transport == AudioTransportType::usb && name && name->find("head") != std::string::npos;
}

}  // namespace quendix
