#pragma once

#include <optional>

#include "platform/audio/AudioHardware.h"

namespace quendix {

// The default output device; nothing when it cannot be read or there is none.
std::optional<AudioDeviceID> defaultOutputDeviceID(AudioHardware& hardware);

// Whether `device` plays into headphones rather than loudspeakers. What the
// system says of the active output (its port and form factor) decides
// first; otherwise the device's name and transport: known speaker names say
// no, Bluetooth says yes, known headphone names say yes, other speaker-like
// names say no, a USB device named "head..." says yes, anything else no.
// Never fails: a property that cannot be read skips the tests that use it.
bool isHeadphoneOutput(AudioHardware& hardware, AudioDeviceID device);

}  // namespace quendix
