#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "platform/sound/SoundClip.h"

namespace quendix {

class UserDefaults;

// The short sound that marks the start of a recording, played when the user
// turned "recordingStartBeepEnabled" on. A missing or unreadable sound
// disables the cue for the run, recordings start normally.
class StartupSoundPlayer {
 public:
  static constexpr const char* kEnabledKey = "recordingStartBeepEnabled";
  static constexpr float kVolume = 0.7F;

  // Decodes a sound file; throws quendix::Error.
  using Loader = std::function<std::unique_ptr<SoundClip>(const std::filesystem::path&)>;

  // The program's sound: "beep.mp3" in the "resources" folder beside the
  // program; nothing when the program's own path cannot be read.
  static std::optional<std::filesystem::path> programSoundFile();
  // `soundFile` nothing: the program has no sound.
  StartupSoundPlayer(UserDefaults& defaults, std::optional<std::filesystem::path> soundFile,
                     Loader loader);

  // Loads the sound (once; the program calls it when it makes the player).
  void preload();
  bool hasPlayer() const { return player_ != nullptr; }

  // Plays the sound from its start; its length in seconds, or nothing
  // without a player. For a caller that times the wait itself.
  std::optional<double> playFromStart();

  // The whole cue: when the setting is on, plays the sound and blocks the
  // calling task thread (through the clock) until it has finished, or until
  // `stop`. Returns at once when the setting is off; without a player it
  // logs a warning and does not wait. Not on the main thread.
  void playStartCue(std::stop_token stop = {});

 private:
  // A missing or non-boolean value counts as on; launch registers false.
  bool isEnabled() const;

  UserDefaults& defaults_;
  std::optional<std::filesystem::path> soundFile_;
  Loader loader_;
  bool preloaded_ = false;
  std::unique_ptr<SoundClip> player_;
};

}  // namespace quendix
