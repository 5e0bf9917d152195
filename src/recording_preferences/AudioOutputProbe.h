#pragma once

#include <optional>

namespace quendix {

// Whether the default audio output is headphones: what the system-audio
// preference asks of the audio device layer. The audio capture subsystem
// supplies the real probe.
// Thread-safe implementations required: preferences are read on any thread.
class AudioOutputProbe {
 public:
  virtual ~AudioOutputProbe() = default;
  // True for headphones, false for speakers, nothing when there is no
  // default output device or it cannot be read.
  virtual std::optional<bool> defaultOutputIsHeadphones() const = 0;
};

}  // namespace quendix
