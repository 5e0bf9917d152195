#include "platform/audio/fake/FakeAudioHardware.h"

#include <algorithm>

namespace quendix {

void FakeAudioHardware::addDevice(Device device) {
  std::lock_guard lock(mutex_);
  devices_.push_back(std::move(device));
}

void FakeAudioHardware::setAlive(AudioDeviceID device, std::uint32_t alive) {
  std::lock_guard lock(mutex_);
  for (auto& d : devices_) {
    if (d.id == device) d.alive = alive;
  }
}

void FakeAudioHardware::setDefaultOutputDevice(AudioDeviceID device) {
  std::lock_guard lock(mutex_);
  defaultOutput_ = device;
}

void FakeAudioHardware::setDefaultInputDevice(AudioDeviceID device) {
  std::lock_guard lock(mutex_);
  defaultInput_ = device;
}

void FakeAudioHardware::fail(Call call, AudioStatus status, AudioDeviceID device) {
  std::lock_guard lock(mutex_);
  failures_[{call, device}] = status;
}

void FakeAudioHardware::notifyAliveChanged(AudioDeviceID device) {
  std::vector<Listener> toCall;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [token, entry] : listeners_) {
      if (entry.first == device) toCall.push_back(entry.second);
    }
  }
  for (const auto& listener : toCall) listener();
}

std::size_t FakeAudioHardware::listenerCount(AudioDeviceID device) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                [&](const auto& e) { return e.second.first == device; }));
}

AudioStatus FakeAudioHardware::failure(Call call, AudioDeviceID device) const {
  if (auto it = failures_.find({call, device}); it != failures_.end()) return it->second;
  if (auto it = failures_.find({call, 0}); it != failures_.end()) return it->second;
  return audio_status::kNoError;
}

template <typename T, typename F>
AudioPropertyRead<T> FakeAudioHardware::read(Call call, AudioDeviceID device, F field) const {
  std::lock_guard lock(mutex_);
  if (AudioStatus status = failure(call, device)) return {status, {}};
  for (const auto& d : devices_) {
    if (d.id == device) return {audio_status::kNoError, field(d)};
  }
  return {audio_status::kBadObject, {}};
}

AudioPropertyRead<std::uint32_t> FakeAudioHardware::devicesDataSize() {
  std::lock_guard lock(mutex_);
  if (AudioStatus status = failure(Call::devicesDataSize, 0)) return {status, 0};
  return {audio_status::kNoError, static_cast<std::uint32_t>(4 * devices_.size())};
}

AudioPropertyRead<std::vector<AudioDeviceID>> FakeAudioHardware::devices() {
  std::lock_guard lock(mutex_);
  if (AudioStatus status = failure(Call::devices, 0)) return {status, {}};
  std::vector<AudioDeviceID> ids;
  for (const auto& d : devices_) ids.push_back(d.id);
  return {audio_status::kNoError, ids};
}

AudioPropertyRead<std::uint32_t> FakeAudioHardware::inputStreamConfigurationSize(
    AudioDeviceID device) {
  return read<std::uint32_t>(Call::inputStreamConfigurationSize, device, [](const Device& d) {
    return static_cast<std::uint32_t>(4 + 16 * d.inputChannels.size());
  });
}

AudioPropertyRead<std::vector<std::uint32_t>> FakeAudioHardware::inputStreamConfiguration(
    AudioDeviceID device) {
  return read<std::vector<std::uint32_t>>(Call::inputStreamConfiguration, device,
                                          [](const Device& d) { return d.inputChannels; });
}

AudioPropertyRead<std::uint32_t> FakeAudioHardware::deviceUIDSize(AudioDeviceID device) {
  return read<std::uint32_t>(Call::deviceUIDSize, device, [](const Device& d) {
    return static_cast<std::uint32_t>(d.uid ? d.uid->size() : 0);
  });
}

AudioPropertyRead<std::optional<std::string>> FakeAudioHardware::deviceUID(AudioDeviceID device) {
  return read<std::optional<std::string>>(Call::deviceUID, device,
                                          [](const Device& d) { return d.uid; });
}

AudioPropertyRead<std::uint32_t> FakeAudioHardware::deviceIsAlive(AudioDeviceID device) {
  return read<std::uint32_t>(Call::deviceIsAlive, device, [](const Device& d) { return d.alive; });
}

AudioPropertyRead<AudioStreamFormat> FakeAudioHardware::inputStreamFormat(AudioDeviceID device) {
  return read<AudioStreamFormat>(Call::inputStreamFormat, device,
                                 [](const Device& d) { return d.inputFormat; });
}

AudioPropertyRead<double> FakeAudioHardware::nominalSampleRate(AudioDeviceID device) {
  return read<double>(Call::nominalSampleRate, device,
                      [](const Device& d) { return d.nominalSampleRate; });
}

AudioPropertyRead<std::string> FakeAudioHardware::deviceName(AudioDeviceID device) {
  return read<std::string>(Call::deviceName, device, [](const Device& d) { return d.name; });
}

AudioPropertyRead<AudioTransportType> FakeAudioHardware::transportType(AudioDeviceID device) {
  return read<AudioTransportType>(Call::transportType, device,
                                  [](const Device& d) { return d.transport; });
}

AudioPropertyRead<AudioDeviceID> FakeAudioHardware::defaultInputDevice() {
  std::lock_guard lock(mutex_);
  if (AudioStatus status = failure(Call::defaultInputDevice, 0)) return {status, 0};
  return {audio_status::kNoError, defaultInput_};
}

AudioPropertyRead<AudioDeviceID> FakeAudioHardware::defaultOutputDevice() {
  std::lock_guard lock(mutex_);
  if (AudioStatus status = failure(Call::defaultOutputDevice, 0)) return {status, 0};
  return {audio_status::kNoError, defaultOutput_};
}

AudioPropertyRead<AudioOutputForm> FakeAudioHardware::outputForm(AudioDeviceID device) {
  return read<AudioOutputForm>(Call::outputForm, device,
                               [](const Device& d) { return d.outputForm; });
}

AudioPropertyRead<AudioHardware::ListenerToken> FakeAudioHardware::addDeviceAliveListener(
    AudioDeviceID device, Listener listener) {
  std::lock_guard lock(mutex_);
  if (AudioStatus status = failure(Call::addDeviceAliveListener, device)) return {status, 0};
  const ListenerToken token = nextToken_++;
  listeners_[token] = {device, std::move(listener)};
  return {audio_status::kNoError, token};
}

AudioStatus FakeAudioHardware::removeDeviceAliveListener(AudioDeviceID device,
                                                         ListenerToken token) {
  std::lock_guard lock(mutex_);
  if (AudioStatus status = failure(Call::removeDeviceAliveListener, device)) return status;
  auto it = listeners_.find(token);
  if (it == listeners_.end() || it->second.first != device) return audio_status::kBadObject;
  listeners_.erase(it);
  return audio_status::kNoError;
}

}  // namespace quendix
