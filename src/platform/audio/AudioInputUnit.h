#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/AudioHardware.h"
#include "platform/audio/AudioInputSlice.h"
#include "platform/audio/AudioStatus.h"
#include "platform/audio/AudioStreamFormat.h"

namespace quendix {

// An input unit bound to one input device: configured (device, client
// format, callback), initialised, then started and stopped any number of
// times; destroying it releases it.
//
//   auto unit = factory.makeInputUnit().value;
//   unit->setDevice(id);
//   unit->setClientFormat(AudioStreamFormat::packedInt16(48000, 2));
//   unit->setInputCallback([](const AudioInputSlice& s) { ... });
//   unit->initialize();
//   unit->start();
//
// The callback runs on the backend's capture thread from `start` until
// `stop` returns or the unit is destroyed, never after; it must not block
// (no locks, no allocation, no disk), because the same thread serves every
// stream of the audio server.
//
// Threads: configuration, start, stop and destruction from one thread at a
// time, never from the callback.
class AudioInputUnit {
 public:
  using InputCallback = std::function<void(const AudioInputSlice&)>;

  // The largest slice handed to the callback.
  static constexpr std::uint32_t kMaxSliceFrames = 4096;

  virtual ~AudioInputUnit() = default;

  virtual AudioStatus setDevice(AudioDeviceID device) = 0;
  // Refused (kInvalidParameter) unless packed signed 16-bit linear PCM with
  // 1 or 2 channels at 8,000 to 192,000 Hz: the unit converts from the
  // device's own format into it.
  virtual AudioStatus setClientFormat(const AudioStreamFormat& format) = 0;
  virtual AudioStatus setInputCallback(InputCallback callback) = 0;
  // Connects to the device, not yet delivering.
  virtual AudioStatus initialize() = 0;
  virtual AudioStatus start() = 0;
  virtual AudioStatus stop() = 0;
  virtual AudioStatus uninitialize() = 0;
};

// Makes input units.
class AudioInputUnitFactory {
 public:
  virtual ~AudioInputUnitFactory() = default;
  // A new, unconfigured unit; a failure status and no unit when the backend
  // cannot make one.
  virtual AudioPropertyRead<std::unique_ptr<AudioInputUnit>> makeInputUnit() = 0;
};

}  // namespace quendix
