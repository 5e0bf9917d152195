#pragma once

#include <functional>

#include "platform/media/SampleBuffer.h"

namespace quendix {

// The system's sound as a capture stream's audio output receives it. The
// audio layer implements it (on PulseAudio, the default sink's monitor) and
// gives it to the screen-capture backend at wiring time; a stream configured
// to capture audio starts it with the stream and stops it with the stream.
class SystemAudioSource {
 public:
  virtual ~SystemAudioSource() = default;
  // Begins delivering audio sample buffers (host-time stamps) to `deliver`,
  // from a thread of the source's own. Throws MediaError.
  virtual void start(int sampleRate, int channelCount,
                     std::function<void(const SampleBuffer&)> deliver) = 0;
  // Stops; `deliver` is not called once this returns.
  virtual void stop() = 0;
};

}  // namespace quendix
