#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/linux/PulseAudioConnection.h"

namespace quendix {

// The audio hardware as PulseAudio shows it.
//
// Devices are the server's sources (inputs) and sinks (outputs); monitor
// sources are not microphones and are left out. A source's id is its index
// + 1, a sink's 0x80000000 | (index + 1), so that 0 stays "no device". The
// unique id is the source or sink name, the name its description, the
// transport its "device.bus" property, the output form its active port's
// type, else its "device.form_factor". A source reports one input buffer with
// the channels of its sample spec, its format as the server holds it, and
// its rate as the nominal rate.
//
// Alive values: 1 while the server lists the device; 0 once a device this
// object has seen is gone (or the connection is lost); kBadObject for ids it
// never saw.
//
// Removals arrive through the context's subscription; listeners run on the
// serial queue "com.quendix.audio.deviceNotifications", never on
// PulseAudio's thread, so they may read properties.
class PulseAudioHardware final : public AudioHardware {
 public:
  static constexpr const char* kNotificationQueueLabel = "com.quendix.audio.deviceNotifications";
  static constexpr AudioDeviceID kSinkBit = 0x8000'0000;

  explicit PulseAudioHardware(std::shared_ptr<PulseAudioConnection> connection);
  ~PulseAudioHardware() override;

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

  // What the server says of one source or sink.
  AudioPropertyRead<AudioDeviceID> defaultDevice(bool source);

  struct DeviceRecord {
    AudioDeviceID id = 0;
    bool isSource = false;
    std::string name;
    std::string description;
    pa_sample_spec sampleSpec{};
    std::string bus;
    std::string formFactor;
    std::optional<std::uint32_t> activePortType;
  };
  // The format a sample spec stands for.
  static AudioStreamFormat formatFor(const pa_sample_spec& sampleSpec);

 private:
  // Lists the devices (all when `only` is 0); kUnavailable without a server.
  AudioPropertyRead<std::vector<DeviceRecord>> query(AudioDeviceID only);
  // The one device, or kBadObject.
  AudioPropertyRead<DeviceRecord> record(AudioDeviceID device);
  template <typename T, typename F>
  AudioPropertyRead<T> read(AudioDeviceID device, F field);
  // Loop thread: posts the notification of `device` (all when 0).
  void post(AudioDeviceID device);

  // Shared with the queued notifications, which may run after this object
  // has gone.
  struct Listeners {
    std::mutex mutex;
    std::map<ListenerToken, std::pair<AudioDeviceID, Listener>> entries;
    ListenerToken nextToken = 1;
  };

  std::shared_ptr<PulseAudioConnection> connection_;
  std::mutex seenMutex_;
  std::set<AudioDeviceID> seen_;  // guarded by seenMutex_
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
  DispatchQueue notifications_{kNotificationQueueLabel};
};

}  // namespace quendix
