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

// A sound file decoded whole by FFmpeg into 48 kHz stereo 16-bit samples,
// played through PulseAudio on a thread of its own ("quendix.sound") per
// play. The volume scales the samples, so it touches no mixer setting.
class PulseSoundClip final : public SoundClip {
 public:
  // Decodes the file's first audio stream; throws quendix::Error when the
  // file cannot be read or holds no audio.
  static std::unique_ptr<PulseSoundClip> load(const std::filesystem::path& file);
  ~PulseSoundClip() override;

  double durationSeconds() const override;
  void setVolume(float volume) override;
  void playFromStart() override;

  static constexpr int kSampleRate = 48'000;
  static constexpr int kChannels = 2;

 private:
  explicit PulseSoundClip(std::vector<std::int16_t> samples);
  void stopPlaying();  // Precondition: mutex_ held.

  const std::vector<std::int16_t> samples_;  // interleaved
  std::atomic<float> volume_{1.0F};
  std::mutex mutex_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread player_;
};

}  // namespace quendix
