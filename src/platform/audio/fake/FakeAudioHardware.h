#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioHardware.h"

namespace quendix {

// An audio hardware layer held in memory: devices are added by the test,
// any read can be made to fail with a status, alive changes are announced by
// the test on its own thread. Thread-safe.
class FakeAudioHardware final : public AudioHardware {
 public:
  enum class Call {
    devicesDataSize,
    devices,
    inputStreamConfigurationSize,
    inputStreamConfiguration,
    deviceUIDSize,
    deviceUID,
    deviceIsAlive,
    inputStreamFormat,
    nominalSampleRate,
    deviceName,
    transportType,
    defaultOutputDevice,
    defaultInputDevice,
    outputForm,
    addDeviceAliveListener,
    removeDeviceAliveListener,
  };

  struct Device {
    AudioDeviceID id = 0;
    std::optional<std::string> uid;
    std::vector<std::uint32_t> inputChannels;  // one entry per input buffer
    std::uint32_t alive = 1;
    AudioStreamFormat inputFormat = AudioStreamFormat::packedInt16(48000, 1);
    double nominalSampleRate = 48000;
    std::string name;
    AudioTransportType transport = AudioTransportType::unknown;
    AudioOutputForm outputForm = AudioOutputForm::unknown;
  };

  void addDevice(Device device);
  void setAlive(AudioDeviceID device, std::uint32_t alive);
  void setDefaultOutputDevice(AudioDeviceID device);
  void setDefaultInputDevice(AudioDeviceID device);
  // Makes `call` fail with `status`, for `device` only or, with 0, for all.
  void fail(Call call, AudioStatus status, AudioDeviceID device = 0);
  // Calls the listeners of `device` on the calling thread.
  void notifyAliveChanged(AudioDeviceID device);
  std::size_t listenerCount(AudioDeviceID device) const;

  AudioPropertyRead<std::uint32_t> devicesDataSize() override;
  AudioPropertyRead<std::vector<AudioDeviceID>> devices() override;
  AudioPropertyRead<std::uint32_t> inputStreamConfigurationSize(AudioDeviceID device) override;
  AudioPropertyRead<std::vector<std::uint32_t>> inputStreamConfiguration(
      AudioDeviceID device) override;
  AudioPropertyRead<std::uint32_t> deviceUIDSize(AudioDeviceID device) override;
  AudioPropertyRead<std::optional<std::string>> deviceUID(AudioDeviceID device) override;
  AudioPropertyRead<std::uint32_t> deviceIsAlive(AudioDeviceID device) override;
  AudioPropertyRead<AudioStreamFormat> inputStreamFormat(AudioDeviceID device) override;
  AudioPropertyRead<double> nominalSampleRate(AudioDeviceID device) override;
  AudioPropertyRead<std::string> deviceName(AudioDeviceID device) override;
  AudioPropertyRead<AudioTransportType> transportType(AudioDeviceID device) override;
  AudioPropertyRead<AudioDeviceID> defaultOutputDevice() override;
  AudioPropertyRead<AudioDeviceID> defaultInputDevice() override;
  AudioPropertyRead<AudioOutputForm> outputForm(AudioDeviceID device) override;
  AudioPropertyRead<ListenerToken> addDeviceAliveListener(AudioDeviceID device,
                                                          Listener listener) override;
  AudioStatus removeDeviceAliveListener(AudioDeviceID device, ListenerToken token) override;

 private:
  // The scripted failure of `call` on `device`, else 0. Caller holds mutex_.
  AudioStatus failure(Call call, AudioDeviceID device) const;
  // Reads one field of a known device, or kBadObject.
  template <typename T, typename F>
  AudioPropertyRead<T> read(Call call, AudioDeviceID device, F field) const;

  mutable std::mutex mutex_;
  std::vector<Device> devices_;
  AudioDeviceID defaultOutput_ = 0;
  AudioDeviceID defaultInput_ = 0;
  std::map<std::pair<Call, AudioDeviceID>, AudioStatus> failures_;
  std::map<ListenerToken, std::pair<AudioDeviceID, Listener>> listeners_;
  ListenerToken nextToken_ = 1;
};

}  // namespace quendix
