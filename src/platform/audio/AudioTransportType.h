#pragma once

namespace quendix {

// How a device is attached (on Linux its "device.bus" property).
enum class AudioTransportType { unknown, builtIn, usb, bluetooth, bluetoothLE };

}  // namespace quendix
