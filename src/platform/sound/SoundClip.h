#pragma once

namespace quendix {

// A short sound held in memory, played on the desktop's default output.
// Thread-safe.
class SoundClip {
 public:
  virtual ~SoundClip() = default;

  virtual double durationSeconds() const = 0;
  // Linear gain, 0 to 1.
  virtual void setVolume(float volume) = 0;
  // Plays from the start and returns at once; a play in progress starts
  // over. An output that cannot be opened plays nothing.
  virtual void playFromStart() = 0;
};

}  // namespace quendix
