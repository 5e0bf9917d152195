#pragma once

#include <optional>

#include "platform/audio/AudioHardware.h"
#include "recording_preferences/AudioOutputProbe.h"

namespace quendix {

// The recording preferences' question "is the default output headphones?",
// answered from the audio hardware. Thread-safe as the hardware is.
class HeadphoneOutputProbe final : public AudioOutputProbe {
 public:
  explicit HeadphoneOutputProbe(AudioHardware& hardware) : hardware_(hardware) {}
  std::optional<bool> defaultOutputIsHeadphones() const override;

 private:
  AudioHardware& hardware_;
};

}  // namespace quendix
