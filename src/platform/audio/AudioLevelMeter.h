#pragma once

#include <memory>
#include <optional>

#include "platform/audio/AudioHardware.h"
#include "platform/audio/AudioPropertyRead.h"

namespace quendix {

// A light stream on one input device that only measures how loud it is:
// the newest peak, in decibels (0 at full scale), refreshed several times a
// second while it runs.
//
// Threads: `start` and `stop` from one thread at a time (they may wait for
// the audio server); `powerLevel` from any thread.
class AudioLevelMeter {
 public:
  virtual ~AudioLevelMeter() = default;
  virtual AudioStatus start(AudioDeviceID device) = 0;
  virtual void stop() = 0;
  // Nothing before the first measurement.
  virtual std::optional<float> powerLevel() const = 0;
};

class AudioLevelMeterFactory {
 public:
  virtual ~AudioLevelMeterFactory() = default;
  virtual std::unique_ptr<AudioLevelMeter> makeLevelMeter() = 0;
};

}  // namespace quendix
