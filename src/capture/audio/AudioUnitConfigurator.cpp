#include "capture/audio/AudioUnitConfigurator.h"

#include <string>
#include <utility>

#include "capture/audio/AudioNumberText.h"
#include "capture/audio/AudioRecordingError.h"
#include "logging/Logger.h"

namespace quendix {
namespace {

constexpr AudioStatus kNoUnit = -1;

[[noreturn]] void fail(const std::string& line, AudioStatus status) {
  Logger::error(line + std::to_string(status));
  throw AudioRecordingError::audioUnitInitializationFailed(status);
}

}  // namespace

AudioUnitConfigurator::AudioUnitConfigurator(AudioInputUnitFactory& factory)
    : factory_(factory) {}

AudioUnitConfigurator::~AudioUnitConfigurator() { disposeAudioUnit(); }

void AudioUnitConfigurator::configureAudioUnit(AudioDeviceID deviceID,
                                               const AudioStreamFormat& deviceFormat,
                                               AudioInputUnit::InputCallback callback) {
  if (audioUnit_) disposeAudioUnit();
  asbd_.reset();
  asbd_ = validateDeviceFormat(deviceFormat);
  Logger::info("Configuring AudioUnit with format: SR=" + audioDecimal(asbd_->sampleRate) +
               ", CH=" + std::to_string(asbd_->channelsPerFrame) +
               ", Bits=" + std::to_string(asbd_->bitsPerChannel));

  auto made = factory_.makeInputUnit();
  if (made.status == audio_status::kUnavailable) {
    Logger::error("Failed to find AudioComponent");
    throw AudioRecordingError::audioUnitInitializationFailed(kNoUnit);
  }
  if (!made.ok() || !made.value) {
    fail("Failed to create AudioComponent instance: ", made.status);
  }
  audioUnit_ = std::move(made.value);

  if (AudioStatus status = audioUnit_->setDevice(deviceID)) {
    fail("Failed to set current device on Audio Unit: ", status);
  }
  if (AudioStatus first = audioUnit_->setClientFormat(*asbd_)) {
    Logger::error("Failed to set stream format on Audio Unit: " + std::to_string(first));
    Logger::warning("Attempting with simplified format");
    const auto simplified = AudioStreamFormat::packedInt16(asbd_->sampleRate, 1);
    if (AudioStatus second = audioUnit_->setClientFormat(simplified)) {
      Logger::error("Fallback format also failed: " + std::to_string(second));
      throw AudioRecordingError::audioUnitInitializationFailed(first);
    }
    Logger::success("Fallback format worked, updating stored format");
    asbd_ = simplified;
  }
  if (AudioStatus status = audioUnit_->setInputCallback(std::move(callback))) {
    fail("Failed to set input callback on Audio Unit: ", status);
  }
  if (AudioStatus status = audioUnit_->initialize()) {
    fail("Failed to initialize Audio Unit: ", status);
  }
  Logger::success("Audio unit configured and initialized successfully");
}

void AudioUnitConfigurator::startAudioUnit() {
  if (!audioUnit_) throw AudioRecordingError::audioUnitInitializationFailed(kNoUnit);
  if (AudioStatus status = audioUnit_->start()) fail("Failed to start Audio Unit: ", status);
  Logger::info("Audio unit started successfully");
}

AudioStatus AudioUnitConfigurator::stopAudioUnit() {
  if (!audioUnit_) return audio_status::kNoError;
  const AudioStatus status = audioUnit_->stop();
  if (status == audio_status::kNoError) {
    Logger::info("Audio unit stopped successfully");
  } else {
    Logger::error("Failed to stop audio unit: " + std::to_string(status));
  }
  return status;
}

void AudioUnitConfigurator::disposeAudioUnit() {
  if (!audioUnit_) return;
  audioUnit_->stop();
  audioUnit_->uninitialize();
  audioUnit_.reset();
  Logger::info("Audio unit disposed successfully");
}

AudioStreamFormat AudioUnitConfigurator::validateDeviceFormat(
    const AudioStreamFormat& deviceFormat) {
  const std::uint32_t deviceChannels = deviceFormat.channelsPerFrame;
  std::uint32_t channels = 1;
  if (deviceChannels >= 2 && deviceChannels <= 8) {
    channels = 2;
  } else if (deviceChannels != 1) {
    Logger::warning("Invalid channel count " + std::to_string(deviceChannels) + ", using mono");
  }
  double rate = deviceFormat.sampleRate;
  if (!(rate >= 8'000 && rate <= 192'000)) {
    Logger::warning("Device sample rate " + audioDecimal(rate) +
                    " out of range, falling back to 48 kHz");
    rate = 48'000;
  }
  const bool alreadyInt16 = deviceFormat.formatID == AudioStreamFormat::kLinearPCM &&
                            deviceFormat.bitsPerChannel == 16 &&
                            (deviceChannels == 1 || deviceChannels == 2);
  if (!alreadyInt16) {
    Logger::info("Normalizing mic capture from SR=" + audioDecimal(deviceFormat.sampleRate) +
                 " CH=" + std::to_string(deviceChannels) +
                 " Bits=" + std::to_string(deviceFormat.bitsPerChannel) + " to " +
                 audioDecimal(rate) + " Hz 16-bit PCM (native rate preserved)");
  }
  return AudioStreamFormat::packedInt16(rate, channels);
}

}  // namespace quendix
