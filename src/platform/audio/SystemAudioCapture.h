#pragma once

#include <functional>

#include "foundation/DispatchQueue.h"
#include "platform/audio/AudioStatus.h"
#include "platform/audio/SystemAudioBuffer.h"

namespace quendix {

// The sound the system plays (the default output's monitor), delivered as
// buffers on a queue the caller names: the "audio output" of a capture
// stream. The program's own sound cannot be left out.
//
// Threads: `start` and `stop` from one thread at a time, never from the
// delivery queue; no buffer is posted once `stop` returns (buffers already
// posted still run).
class SystemAudioCapture {
 public:
  using Handler = std::function<void(const SystemAudioBuffer&)>;

  virtual ~SystemAudioCapture() = default;
  virtual AudioStatus start(DispatchQueue& queue, Handler handler) = 0;
  virtual void stop() = 0;
};

}  // namespace quendix
