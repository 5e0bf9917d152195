#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/SoundClip.h"

namespace quendix {

class PulseAudioConnection;

// A sound file decoded whole by FFmpeg into 48 kHz stereo 16-bit samples,
// played through PulseAudio on a thread of its own ("quendix.sound") per
// play. The volume scales the samples, so it touches no mixer setting.
//
// Each play is a stream of the connection it was given, the program's one
// connection to the sound server: playing opens no connection of its own.
class PulseSoundClip final : public SoundClip {
 public:
  // Decodes the file's first audio stream; throws quendix::Error when the
  // file cannot be read or holds no audio. Without an `output` (no sound
  // server) the clip plays nothing.
  static std::unique_ptr<PulseSoundClip> load(const std::filesystem::path& file,
                                              std::shared_ptr<PulseAudioConnection> output);
  ~PulseSoundClip() override;

  double durationSeconds() const override;
  void setVolume(float volume) override;
  void playFromStart() override;

  static constexpr int kSampleRate = 48'000;
  static constexpr int kChannels = 2;

 private:
  PulseSoundClip(std::vector<std::int16_t> samples, std::shared_ptr<PulseAudioConnection> output);
  void stopPlaying();  // Precondition: mutex_ held.
  // The player thread's work: one stream from the start to the end or `stop`.
  void play(const std::atomic<bool>& stop, float volume) const;

  const std::vector<std::int16_t> samples_;  // interleaved
  const std::shared_ptr<PulseAudioConnection> output_;
  std::atomic<float> volume_{1.0F};
  std::mutex mutex_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread player_;
};

}  // namespace quendix
