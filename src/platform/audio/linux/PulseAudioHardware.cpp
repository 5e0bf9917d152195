#include "platform/audio/linux/PulseAudioHardware.h"

#include <cstring>

namespace quendix {
namespace {

constexpr std::uint32_t kALaw = 0x616C6177;   // "alaw"
constexpr std::uint32_t kMuLaw = 0x756C6177;  // "ulaw"
constexpr std::uint32_t kBigEndian = 2;

std::string property(const pa_proplist* list, const char* key) {
  const char* value = list ? pa_proplist_gets(list, key) : nullptr;
  return value ? value : "";
}

struct QueryState {
  PulseAudioConnection* connection;
  std::vector<PulseAudioHardware::DeviceRecord>* out;
  bool isSource;
};

template <typename Info>
void collect(const Info* info, int eol, void* userdata, bool isSource) {
  auto* state = static_cast<QueryState*>(userdata);
  if (eol != 0 || !info) {
    state->connection->signal();
    return;
  }
  if constexpr (std::is_same_v<Info, pa_source_info>) {
    if (info->monitor_of_sink != PA_INVALID_INDEX) return;  // not a microphone
  }
  PulseAudioHardware::DeviceRecord record;
  record.isSource = isSource;
  record.id = (isSource ? 0 : PulseAudioHardware::kSinkBit) | (info->index + 1);
  record.name = info->name ? info->name : "";
  record.description = info->description ? info->description : "";
  record.sampleSpec = info->sample_spec;
  record.bus = property(info->proplist, "device.bus");
  record.formFactor = property(info->proplist, "device.form_factor");
  if (info->active_port) record.activePortType = info->active_port->type;
  state->out->push_back(std::move(record));
}

}  // namespace

PulseAudioHardware::PulseAudioHardware(std::shared_ptr<PulseAudioConnection> connection)
    : connection_(std::move(connection)) {
  connection_->setEventHandler(
      [this](pa_subscription_event_type_t type, std::uint32_t index, bool contextFailed) {
        if (contextFailed) return post(0);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_REMOVE) return;
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) post(index + 1);
        if (facility == PA_SUBSCRIPTION_EVENT_SINK) post(kSinkBit | (index + 1));
      });
}

PulseAudioHardware::~PulseAudioHardware() { connection_->setEventHandler(nullptr); }

void PulseAudioHardware::post(AudioDeviceID device) {
  notifications_.async([listeners = listeners_, device] {
    std::vector<Listener> toCall;
    {
      std::lock_guard lock(listeners->mutex);
      for (const auto& [token, entry] : listeners->entries) {
        if (device == 0 || entry.first == device) toCall.push_back(entry.second);
      }
    }
    for (const auto& listener : toCall) listener();
  });
}

AudioStreamFormat PulseAudioHardware::formatFor(const pa_sample_spec& sampleSpec) {
  AudioStreamFormat format;
  format.sampleRate = sampleSpec.rate;
  format.channelsPerFrame = sampleSpec.channels;
  format.framesPerPacket = 1;
  format.formatID = AudioStreamFormat::kLinearPCM;
  constexpr std::uint32_t kInt = AudioStreamFormat::kFlagIsSignedInteger;
  constexpr std::uint32_t kFloat = AudioStreamFormat::kFlagIsFloat;
  constexpr std::uint32_t kPacked = AudioStreamFormat::kFlagIsPacked;
  std::uint32_t bytesPerSample = 0;
  switch (sampleSpec.format) {
    case PA_SAMPLE_U8: format.formatFlags = kPacked, format.bitsPerChannel = 8, bytesPerSample = 1; break;
    case PA_SAMPLE_ALAW: format.formatID = kALaw, format.bitsPerChannel = 8, bytesPerSample = 1; break;
    case PA_SAMPLE_ULAW: format.formatID = kMuLaw, format.bitsPerChannel = 8, bytesPerSample = 1; break;
    case PA_SAMPLE_S16LE: format.formatFlags = kInt | kPacked, format.bitsPerChannel = 16, bytesPerSample = 2; break;
    case PA_SAMPLE_S16BE: format.formatFlags = kInt | kPacked | kBigEndian, format.bitsPerChannel = 16, bytesPerSample = 2; break;
    case PA_SAMPLE_FLOAT32LE: format.formatFlags = kFloat | kPacked, format.bitsPerChannel = 32, bytesPerSample = 4; break;
    case PA_SAMPLE_FLOAT32BE: format.formatFlags = kFloat | kPacked | kBigEndian, format.bitsPerChannel = 32, bytesPerSample = 4; break;
    case PA_SAMPLE_S32LE: format.formatFlags = kInt | kPacked, format.bitsPerChannel = 32, bytesPerSample = 4; break;
    case PA_SAMPLE_S32BE: format.formatFlags = kInt | kPacked | kBigEndian, format.bitsPerChannel = 32, bytesPerSample = 4; break;
    case PA_SAMPLE_S24LE: format.formatFlags = kInt | kPacked, format.bitsPerChannel = 24, bytesPerSample = 3; break;
    case PA_SAMPLE_S24BE: format.formatFlags = kInt | kPacked | kBigEndian, format.bitsPerChannel = 24, bytesPerSample = 3; break;
    // 24 significant bits in 4 bytes: not packed.
    case PA_SAMPLE_S24_32LE: format.formatFlags = kInt, format.bitsPerChannel = 24, bytesPerSample = 4; break;
    case PA_SAMPLE_S24_32BE: format.formatFlags = kInt | kBigEndian, format.bitsPerChannel = 24, bytesPerSample = 4; break;
    default: format.formatID = 0; break;
  }
  format.bytesPerFrame = bytesPerSample * sampleSpec.channels;
  format.bytesPerPacket = format.bytesPerFrame;
  return format;
}

AudioPropertyRead<std::vector<PulseAudioHardware::DeviceRecord>> PulseAudioHardware::query(
    AudioDeviceID only) {
  std::vector<DeviceRecord> records;
  {
    PulseAudioConnection::Lock lock(*connection_);
    if (!connection_->isReady()) return {audio_status::kUnavailable, {}};
    pa_context* context = connection_->context();
    QueryState sources{connection_.get(), &records, true};
    QueryState sinks{connection_.get(), &records, false};
    const auto onSource = [](pa_context*, const pa_source_info* i, int eol, void* u) {
      collect(i, eol, u, true);
    };
    const auto onSink = [](pa_context*, const pa_sink_info* i, int eol, void* u) {
      collect(i, eol, u, false);
    };
    const bool wantSources = only == 0 || !(only & kSinkBit);
    const bool wantSinks = only == 0 || (only & kSinkBit);
    const std::uint32_t index = (only & ~kSinkBit) - 1;
    bool ok = true;
    if (wantSources) {
      ok = connection_->await(only ? pa_context_get_source_info_by_index(context, index, onSource, &sources)
                                   : pa_context_get_source_info_list(context, onSource, &sources));
    }
    if (ok && wantSinks) {
      ok = connection_->await(only ? pa_context_get_sink_info_by_index(context, index, onSink, &sinks)
                                   : pa_context_get_sink_info_list(context, onSink, &sinks));
    }
    // A by-index query of a device that has gone ends in an error, not a failure of the server.
    if (!ok && (!only || !connection_->isReady())) return {connection_->lastError(), {}};
  }
  std::lock_guard lock(seenMutex_);
  for (const auto& r : records) seen_.insert(r.id);
  return {audio_status::kNoError, std::move(records)};
}

AudioPropertyRead<PulseAudioHardware::DeviceRecord> PulseAudioHardware::record(
    AudioDeviceID device) {
  if (device == 0) return {audio_status::kBadObject, {}};
  auto found = query(device);
  if (!found.ok()) return {found.status, {}};
  for (auto& r : found.value) {
    if (r.id == device) return {audio_status::kNoError, std::move(r)};
  }
  return {audio_status::kBadObject, {}};
}

template <typename T, typename F>
AudioPropertyRead<T> PulseAudioHardware::read(AudioDeviceID device, F field) {
  auto found = record(device);
  if (!found.ok()) return {found.status, {}};
  return {audio_status::kNoError, field(found.value)};
}

AudioPropertyRead<std::uint32_t> PulseAudioHardware::devicesDataSize() {
  auto all = query(0);
  return {all.status, static_cast<std::uint32_t>(4 * all.value.size())};
}

AudioPropertyRead<std::vector<AudioDeviceID>> PulseAudioHardware::devices() {
  auto all = query(0);
  std::vector<AudioDeviceID> ids;
  for (const auto& r : all.value) ids.push_back(r.id);
  return {all.status, std::move(ids)};
}

AudioPropertyRead<std::uint32_t> PulseAudioHardware::inputStreamConfigurationSize(
    AudioDeviceID device) {
  return read<std::uint32_t>(device, [](const DeviceRecord& r) { return r.isSource ? 20u : 4u; });
}

AudioPropertyRead<std::vector<std::uint32_t>> PulseAudioHardware::inputStreamConfiguration(
    AudioDeviceID device) {
  return read<std::vector<std::uint32_t>>(device, [](const DeviceRecord& r) {
    return r.isSource ? std::vector<std::uint32_t>{r.sampleSpec.channels}
                      : std::vector<std::uint32_t>{};
  });
}

AudioPropertyRead<std::uint32_t> PulseAudioHardware::deviceUIDSize(AudioDeviceID device) {
  return read<std::uint32_t>(
      device, [](const DeviceRecord& r) { return static_cast<std::uint32_t>(r.name.size()); });
}

AudioPropertyRead<std::optional<std::string>> PulseAudioHardware::deviceUID(AudioDeviceID device) {
  return read<std::optional<std::string>>(device, [](const DeviceRecord& r) { return r.name; });
}

AudioPropertyRead<std::uint32_t> PulseAudioHardware::deviceIsAlive(AudioDeviceID device) {
  auto found = record(device);
  if (found.ok()) return {audio_status::kNoError, 1};
  std::lock_guard lock(seenMutex_);
  if (seen_.count(device)) return {audio_status::kNoError, 0};
  return {found.status, 0};
}

AudioPropertyRead<AudioStreamFormat> PulseAudioHardware::inputStreamFormat(AudioDeviceID device) {
  auto found = record(device);
  if (found.ok() && !found.value.isSource) return {audio_status::kBadObject, {}};
  return {found.status, found.ok() ? formatFor(found.value.sampleSpec) : AudioStreamFormat{}};
}

AudioPropertyRead<double> PulseAudioHardware::nominalSampleRate(AudioDeviceID device) {
  return read<double>(device, [](const DeviceRecord& r) { return double(r.sampleSpec.rate); });
}

AudioPropertyRead<std::string> PulseAudioHardware::deviceName(AudioDeviceID device) {
  return read<std::string>(device, [](const DeviceRecord& r) { return r.description; });
}

AudioPropertyRead<AudioTransportType> PulseAudioHardware::transportType(AudioDeviceID device) {
  return read<AudioTransportType>(device, [](const DeviceRecord& r) {
    if (r.bus == "usb") return AudioTransportType::usb;
    if (r.bus == "bluetooth") return AudioTransportType::bluetooth;
    if (r.bus == "pci" || r.bus == "isa" || r.bus == "platform") return AudioTransportType::builtIn;
    return AudioTransportType::unknown;
  });
}

AudioPropertyRead<AudioDeviceID> PulseAudioHardware::defaultOutputDevice() { return defaultDevice(false); }

AudioPropertyRead<AudioDeviceID> PulseAudioHardware::defaultInputDevice() { return defaultDevice(true); }

AudioPropertyRead<AudioDeviceID> PulseAudioHardware::defaultDevice(bool source) {
  std::string sinkName;
  {
    PulseAudioConnection::Lock lock(*connection_);
    if (!connection_->isReady()) return {audio_status::kUnavailable, 0};
    struct State {
      PulseAudioConnection* connection;
      std::string* name;
      bool source;
    } state{connection_.get(), &sinkName, source};
    const bool ok = connection_->await(pa_context_get_server_info(
        connection_->context(),
        [](pa_context*, const pa_server_info* info, void* u) {
          auto* s = static_cast<State*>(u);
          const char* name = info ? (s->source ? info->default_source_name : info->default_sink_name) : nullptr;
          if (name) *s->name = name;
          s->connection->signal();
        },
        &state));
    if (!ok) return {connection_->lastError(), 0};
  }
  auto all = query(0);
  if (!all.ok()) return {all.status, 0};
  for (const auto& r : all.value) {
    if (r.isSource == source && r.name == sinkName) return {audio_status::kNoError, r.id};
  }
  return {audio_status::kNoError, 0};
}

AudioPropertyRead<AudioOutputForm> PulseAudioHardware::outputForm(AudioDeviceID device) {
  return read<AudioOutputForm>(device, [](const DeviceRecord& r) {
    if (r.activePortType == PA_DEVICE_PORT_TYPE_HEADPHONES ||
        r.activePortType == PA_DEVICE_PORT_TYPE_HEADSET) {
      return AudioOutputForm::headphones;
    }
    if (r.activePortType == PA_DEVICE_PORT_TYPE_SPEAKER) return AudioOutputForm::speakers;
    if (r.formFactor == "headphone" || r.formFactor == "headset" || r.formFactor == "hands-free") {
      return AudioOutputForm::headphones;
    }
    if (r.formFactor == "speaker" || r.formFactor == "internal") return AudioOutputForm::speakers;
    return AudioOutputForm::unknown;
  });
}

AudioPropertyRead<AudioHardware::ListenerToken> PulseAudioHardware::addDeviceAliveListener(
    AudioDeviceID device, Listener listener) {
  if (!record(device).ok()) return {audio_status::kBadObject, 0};
  std::lock_guard lock(listeners_->mutex);
  const ListenerToken token = listeners_->nextToken++;
  listeners_->entries[token] = {device, std::move(listener)};
  return {audio_status::kNoError, token};
}

AudioStatus PulseAudioHardware::removeDeviceAliveListener(AudioDeviceID device,
                                                          ListenerToken token) {
  std::lock_guard lock(listeners_->mutex);
  auto it = listeners_->entries.find(token);
  if (it == listeners_->entries.end() || it->second.first != device) {
    return audio_status::kBadObject;
  }
  listeners_->entries.erase(it);
  return audio_status::kNoError;
}

}  // namespace quendix
