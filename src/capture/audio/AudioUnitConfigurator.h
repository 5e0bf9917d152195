#pragma once

#include <memory>
#include <optional>

#include "platform/audio/AudioInputUnit.h"
#include "platform/audio/AudioStreamFormat.h"

namespace quendix {

// Owns the one input unit of a microphone recorder: configures it on the
// chosen device with a client format derived from the device's format
// (packed 16-bit PCM at the device's rate, mono or stereo), starts, stops and
// disposes it, and remembers the client format the unit finally took: the
// format the capture callback receives and the files are fed with.
//
// Configuration failures throw AudioRecordingError::audioUnitInitializationFailed
// with the failing call's status (-1 when there is no audio server); a
// refused client format is retried once as mono before it counts as one.
//
// Threads: the recorder's queue, one call at a time; the callback runs on
// the unit's capture thread between start and stop. Destroying the
// configurator disposes the unit.
class AudioUnitConfigurator {
 public:
  explicit AudioUnitConfigurator(AudioInputUnitFactory& factory);
  ~AudioUnitConfigurator();
  AudioUnitConfigurator(const AudioUnitConfigurator&) = delete;
  AudioUnitConfigurator& operator=(const AudioUnitConfigurator&) = delete;

  // Disposes any earlier unit, then makes and initialises a new one on
  // `deviceID` delivering to `callback`.
  void configureAudioUnit(AudioDeviceID deviceID, const AudioStreamFormat& deviceFormat,
                          AudioInputUnit::InputCallback callback);
  // Throws audioUnitInitializationFailed (-1 without a unit).
  void startAudioUnit();
  // The stop status; 0 without a unit. Never throws.
  AudioStatus stopAudioUnit();
  void disposeAudioUnit();

  // The client format for a device format (reads no field).
  static AudioStreamFormat validateDeviceFormat(const AudioStreamFormat& deviceFormat);

  AudioInputUnit* audioUnit() const { return audioUnit_.get(); }
  // The client format set on the unit; absent before a configuration.
  const std::optional<AudioStreamFormat>& asbd() const { return asbd_; }
  void clearAsbd() { asbd_.reset(); }

 private:
  AudioInputUnitFactory& factory_;
  std::unique_ptr<AudioInputUnit> audioUnit_;
  std::optional<AudioStreamFormat> asbd_;
};

}  // namespace quendix
