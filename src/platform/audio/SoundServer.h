#pragma once

#include <memory>

#include "platform/audio/AudioHardware.h"
#include "platform/audio/AudioInputUnit.h"
#include "platform/audio/AudioLevelMeter.h"
#include "platform/audio/SystemAudioCapture.h"

namespace quendix {

// The program's one connection to the sound server and what is served over
// it: the device list, the microphone inputs, the level meters and the
// system-audio captures. Every input, meter and capture opens a stream of
// its own on the shared connection, which outlives them all.
//
// Threads: every member may be called from any thread; what they hand out
// keeps its own rules.
class SoundServer {
 public:
  virtual ~SoundServer() = default;
  virtual AudioHardware& hardware() = 0;
  virtual AudioInputUnitFactory& inputUnits() = 0;
  virtual AudioLevelMeterFactory& levelMeters() = 0;
  // A capture of the default output's monitor, on a stream of its own.
  virtual std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture() = 0;
};

}  // namespace quendix
