#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioOutputForm.h"
#include "platform/audio/AudioPropertyRead.h"
#include "platform/audio/AudioStreamFormat.h"
#include "platform/audio/AudioTransportType.h"

namespace quendix {

// A device of the audio hardware layer. 0 is never a device.
using AudioDeviceID = std::uint32_t;

// The audio devices of the system and their properties, as the device
// manager and the output checks read them. Every read reports a status; a
// read that fails gives no value.
//
// Devices are inputs (microphones) and outputs, in one list; an output has
// an empty input stream configuration. A device that has gone away keeps its
// id: its alive value reads 0.
//
// Threads: every call may be made from any thread, a listener's included.
// Listeners run on a notification thread of the backend (never the audio
// server's own), one notification at a time.
class AudioHardware {
 public:
  // Told that the alive value of the device it was added for has changed.
  using Listener = std::function<void()>;
  using ListenerToken = std::uint64_t;

  virtual ~AudioHardware() = default;

  // The device list: its size in bytes (4 per device), then the ids in the
  // system's order.
  virtual AudioPropertyRead<std::uint32_t> devicesDataSize() = 0;
  virtual AudioPropertyRead<std::vector<AudioDeviceID>> devices() = 0;
  // The input streams: the size of their description (0 for none), then the
  // channel count of each input buffer (empty for an output-only device).
  virtual AudioPropertyRead<std::uint32_t> inputStreamConfigurationSize(AudioDeviceID device) = 0;
  virtual AudioPropertyRead<std::vector<std::uint32_t>> inputStreamConfiguration(
      AudioDeviceID device) = 0;
  // The unique id, stable across reconnections: the size of the text, then
  // the text (nothing when the device gives none).
  virtual AudioPropertyRead<std::uint32_t> deviceUIDSize(AudioDeviceID device) = 0;
  virtual AudioPropertyRead<std::optional<std::string>> deviceUID(AudioDeviceID device) = 0;
  // 1 while the device is there, 0 once it has gone.
  virtual AudioPropertyRead<std::uint32_t> deviceIsAlive(AudioDeviceID device) = 0;
  // The format of the device's input as the device reports it.
  virtual AudioPropertyRead<AudioStreamFormat> inputStreamFormat(AudioDeviceID device) = 0;
  virtual AudioPropertyRead<double> nominalSampleRate(AudioDeviceID device) = 0;
  // The human-readable name.
  virtual AudioPropertyRead<std::string> deviceName(AudioDeviceID device) = 0;
  virtual AudioPropertyRead<AudioTransportType> transportType(AudioDeviceID device) = 0;
  // The default output device; 0 when there is none.
  virtual AudioPropertyRead<AudioDeviceID> defaultOutputDevice() = 0;
  // The default input device; 0 when there is none (or it is no microphone).
  virtual AudioPropertyRead<AudioDeviceID> defaultInputDevice() = 0;
  virtual AudioPropertyRead<AudioOutputForm> outputForm(AudioDeviceID device) = 0;

  // Adds `listener` for the alive value of `device`; the token removes it.
  // A notification already running when the removal returns may still
  // finish, so a listener must not reach its owner through a plain pointer.
  virtual AudioPropertyRead<ListenerToken> addDeviceAliveListener(AudioDeviceID device,
                                                                  Listener listener) = 0;
  // Fails (and keeps the listener) when `token` was not added for `device`.
  virtual AudioStatus removeDeviceAliveListener(AudioDeviceID device, ListenerToken token) = 0;
};

}  // namespace quendix
