#include "capture/audio/AudioDeviceManager.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "capture/audio/AudioNumberText.h"
#include "capture/audio/AudioRecordingError.h"
#include "foundation/DispatchQueue.h"
#include "logging/Logger.h"

namespace quendix {
namespace {

constexpr double kMinSampleRate = 8'000;
constexpr double kMaxSampleRate = 192'000;
constexpr double kDefaultSampleRate = 44'100;
constexpr std::uint32_t kMaxChannels = 8;

bool isUsableRate(double rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

std::string statusText(AudioStatus status) { return std::to_string(status); }

AudioRecordingError microphoneNotFound() {
  return AudioRecordingError(AudioRecordingError::Kind::microphoneNotFound);
}

}  // namespace

AudioDeviceManager::AudioDeviceManager(std::string microphoneUniqueId, AudioHardware& hardware)
    : hardware_(hardware),
      microphoneUniqueId_(std::move(microphoneUniqueId)),
      listenerContext_(std::make_shared<ListenerContext>()) {
  listenerContext_->manager = this;
}

AudioDeviceManager::~AudioDeviceManager() {
  if (isListenerRegistered_) {
    Logger::warning("AudioDeviceManager deinit with listener still registered — retrying remove");
  }
  removeDeviceDisconnectionListener();
  if (isListenerRegistered_) {
    Logger::error(
        "AudioDeviceManager deinit: listener remove still failed — possible UAF if PulseAudio "
        "fires late");
  }
  // From here a late notification finds no manager.
  std::lock_guard lock(listenerContext_->mutex);
  listenerContext_->manager = nullptr;
}

void AudioDeviceManager::setDelegate(std::weak_ptr<AudioDeviceManagerDelegate> delegate) {
  std::lock_guard lock(listenerContext_->mutex);
  listenerContext_->delegate = std::move(delegate);
}

void AudioDeviceManager::getInputDeviceID(const std::string& uniqueID) {
  const auto size = hardware_.devicesDataSize();
  if (!size.ok()) {
    Logger::error("Failed to retrieve device data size. OSStatus: " + statusText(size.status));
    throw microphoneNotFound();
  }
  const auto list = hardware_.devices();
  if (!list.ok()) {
    Logger::error("Error getting device IDs. OSStatus: " + statusText(list.status));
    throw microphoneNotFound();
  }
  AudioDeviceID found = 0;
  for (AudioDeviceID device : list.value) {
    const auto configurationSize = hardware_.inputStreamConfigurationSize(device);
    if (!configurationSize.ok()) continue;
    const auto configuration = hardware_.inputStreamConfiguration(device);
    if (!configuration.ok() || configuration.value.empty()) continue;

    const auto uidSize = hardware_.deviceUIDSize(device);
    if (!uidSize.ok()) {
      Logger::error("Error getting device UID size. OSStatus: " + statusText(uidSize.status));
      continue;
    }
    const auto uid = hardware_.deviceUID(device);
    if (!uid.ok() || !uid.value) {
      Logger::error("Error getting device UID. OSStatus: " + statusText(uid.status));
      continue;
    }
    if (*uid.value != uniqueID) continue;

    const auto alive = hardware_.deviceIsAlive(device);
    if (alive.ok() && alive.value == 1) {
      found = device;
      break;
    }
    if (alive.ok()) {
      Logger::error("Device found but not alive: " + *uid.value);
    } else {
      Logger::error("Device found but alive check failed for " + *uid.value +
                    ". OSStatus: " + statusText(alive.status));
    }
  }
  if (found == 0) {
    Logger::error("Input device not found for unique ID: " + uniqueID);
    throw microphoneNotFound();
  }
  inputDeviceID_ = found;
}

void AudioDeviceManager::setupDeviceDisconnectionListener() {
  const AudioDeviceID device = inputDeviceID_;
  if (device == 0) {
    Logger::error("Cannot setup device listener: No valid device ID");
    return;
  }
  if (isListenerRegistered_) {
    Logger::info("Device disconnection listener already registered");
    return;
  }
  std::weak_ptr<ListenerContext> context = listenerContext_;
  const auto added =
      hardware_.addDeviceAliveListener(device, [context] { deviceAliveListener(context); });
  if (!added.ok()) {
    Logger::error("Failed to set up device disconnection listener. OSStatus: " +
                  statusText(added.status));
    return;
  }
  listenerToken_ = added.value;
  isListenerRegistered_ = true;
  Logger::info("Device disconnection listener set up successfully");
}

void AudioDeviceManager::removeDeviceDisconnectionListener() {
  if (!isListenerRegistered_) return;
  const AudioDeviceID device = inputDeviceID_;
  if (device == 0) {
    Logger::error(
        "Cannot remove device listener: No valid device ID — leaving isListenerRegistered=true");
    return;
  }
  const AudioStatus status = hardware_.removeDeviceAliveListener(device, listenerToken_);
  if (status != audio_status::kNoError) {
    Logger::error("Failed to remove device disconnection listener. OSStatus: " +
                  statusText(status) + " — leaving isListenerRegistered=true for retry");
    return;
  }
  isListenerRegistered_ = false;
  Logger::info("Device disconnection listener removed successfully");
}

void AudioDeviceManager::deviceAliveListener(const std::weak_ptr<ListenerContext>& weak) {
  const auto context = weak.lock();
  if (!context) return;
  // Held for the whole call: the manager cannot finish its destructor meanwhile.
  std::lock_guard lock(context->mutex);
  AudioDeviceManager* manager = context->manager;
  if (!manager) return;
  const auto alive = manager->hardware_.deviceIsAlive(manager->inputDeviceID_);
  if (!alive.ok()) {
    Logger::error("Device-alive property read failed in disconnect listener. OSStatus: " +
                  statusText(alive.status));
    return;
  }
  if (alive.value != 0) return;
  DispatchQueue::main().async([delegate = context->delegate] {
    Logger::error("Audio device disconnected");
    if (auto target = delegate.lock()) target->handleDeviceDisconnection();
  });
}

void AudioDeviceManager::tryToReconnectDevice() {
  removeDeviceDisconnectionListener();
  try {
    getInputDeviceID(microphoneUniqueId_);
  } catch (const AudioRecordingError& error) {
    Logger::error("Could not reconnect to device: " + error.errorDescription());
    throw;
  }
  Logger::info("Device reconnected successfully");
  setupDeviceDisconnectionListener();
}

AudioStreamFormat AudioDeviceManager::getDeviceStreamFormat() {
  const AudioDeviceID device = inputDeviceID_;
  if (device == 0) throw microphoneNotFound();
  AudioStreamFormat format;
  const auto read = hardware_.inputStreamFormat(device);
  if (read.ok()) {
    format = validateAndFixDeviceFormat(read.value);
  } else {
    Logger::error("Failed to get device stream format. OSStatus: " + statusText(read.status) +
                  ". Creating fallback format.");
    format = createReliableFallbackFormat();
  }
  Logger::info("Using device format: SR=" + audioDecimal(format.sampleRate) +
               ", CH=" + std::to_string(format.channelsPerFrame) +
               ", Bits=" + std::to_string(format.bitsPerChannel) +
               ", Flags=" + std::to_string(format.formatFlags));
  return format;
}

AudioStreamFormat AudioDeviceManager::validateAndFixDeviceFormat(AudioStreamFormat format) {
  if (!isUsableRate(format.sampleRate)) {
    Logger::warning("Device sample rate " + audioDecimal(format.sampleRate) +
                    " out of range, using 44.1kHz");
    format.sampleRate = kDefaultSampleRate;
  }
  if (format.channelsPerFrame == 0 || format.channelsPerFrame > kMaxChannels) {
    Logger::warning("Device channel count " + std::to_string(format.channelsPerFrame) +
                    " invalid, using mono");
    format.channelsPerFrame = 1;
  }
  if (format.formatID != AudioStreamFormat::kLinearPCM) {
    return standardizeToPCM(format, format.formatFlags,
                            "non-PCM formatID " + std::to_string(format.formatID));
  }
  const std::uint32_t flags = format.formatFlags;
  const std::uint32_t bits = format.bitsPerChannel;
  const bool packed = flags & AudioStreamFormat::kFlagIsPacked;
  const bool numeric =
      flags & (AudioStreamFormat::kFlagIsFloat | AudioStreamFormat::kFlagIsSignedInteger);
  const bool usualDepth = bits == 16 || bits == 24 || bits == 32;
  if (packed && numeric && usualDepth && format.framesPerPacket == 1 &&
      format.bytesPerPacket != 0 && format.bytesPerFrame != 0) {
    return format;
  }
  const std::uint32_t int16Bytes = 2 * format.channelsPerFrame;
  if (flags == (AudioStreamFormat::kFlagIsSignedInteger | AudioStreamFormat::kFlagIsPacked) &&
      bits == 16 && format.framesPerPacket == 1 && format.bytesPerPacket == int16Bytes &&
      format.bytesPerFrame == int16Bytes) {
    return format;
  }
  std::string reason;
  if (!usualDepth) {
    reason = "unusual bit depth " + std::to_string(bits);
  } else if (!packed) {
    reason = "unpacked PCM flags " + std::to_string(flags);
  } else {
    reason = "unusable PCM flags " + std::to_string(flags);
  }
  return standardizeToPCM(format, flags, reason);
}

AudioStreamFormat AudioDeviceManager::standardizeToPCM(const AudioStreamFormat& format,
                                                       std::uint32_t originalFlags,
                                                       const std::string& reason) {
  const std::uint32_t channels = format.channelsPerFrame < 2 ? 1 : 2;
  Logger::warning("Standardizing device ASBD (" + reason + "): flags " +
                  std::to_string(originalFlags) + " → 12, bits " +
                  std::to_string(format.bitsPerChannel) + " → 16, SR=" +
                  audioDecimal(format.sampleRate) + ", CH=" + std::to_string(channels));
  return AudioStreamFormat::packedInt16(format.sampleRate, channels);
}

AudioStreamFormat AudioDeviceManager::createReliableFallbackFormat() {
  double rate = kDefaultSampleRate;
  const auto nominal = hardware_.nominalSampleRate(inputDeviceID_);
  if (!nominal.ok()) {
    Logger::error("Failed to get nominal sample rate. OSStatus: " + statusText(nominal.status) +
                  ". Using default 44.1kHz.");
  } else if (isUsableRate(nominal.value)) {
    rate = nominal.value;
    Logger::info("Using device nominal sample rate: " + audioDecimal(rate));
  } else {
    Logger::warning("Invalid nominal sample rate " + audioDecimal(nominal.value) +
                    ", using 44.1kHz");
  }
  return AudioStreamFormat::packedInt16(rate, getDeviceChannelCount().value_or(1));
}

std::optional<std::uint32_t> AudioDeviceManager::getDeviceChannelCount() {
  const AudioDeviceID device = inputDeviceID_;
  const auto size = hardware_.inputStreamConfigurationSize(device);
  if (!size.ok() || size.value == 0) {
    Logger::error("Failed to get stream configuration size. OSStatus: " +
                  statusText(size.status));
    return std::nullopt;
  }
  const auto configuration = hardware_.inputStreamConfiguration(device);
  if (!configuration.ok()) {
    Logger::error("Failed to get stream configuration. OSStatus: " +
                  statusText(configuration.status));
    return std::nullopt;
  }
  const std::uint64_t channels = std::accumulate(configuration.value.begin(),
                                                 configuration.value.end(), std::uint64_t{0});
  if (channels >= 1 && channels <= kMaxChannels) {
    Logger::info("Detected " + std::to_string(channels) + " input channels");
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(channels, 2));
  }
  Logger::warning("Invalid channel count " + std::to_string(channels) + ", using mono");
  return 1;
}

}  // namespace quendix
