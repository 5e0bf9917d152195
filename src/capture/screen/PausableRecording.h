#pragma once

namespace quendix {

// A recorder that can be paused and resumed. The screen capture recorder
// adopts it; nothing calls through it.
class PausableRecording {
 public:
  virtual ~PausableRecording() = default;
  // Both may wait for the recorder's queues: call them from a task thread.
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual bool isPaused() const = 0;
};

}  // namespace quendix
