#include "platform/audio/linux/PulseAudioServer.h"

#include <utility>

#include "platform/audio/linux/PulseAudioSystemAudioCapture.h"

namespace quendix {

AudioPropertyRead<std::shared_ptr<PulseAudioServer>> PulseAudioServer::connect(
    const std::string& applicationName) {
  auto connected = PulseAudioConnection::connect(applicationName);
  if (!connected.ok()) return {connected.status, nullptr};
  return {audio_status::kNoError, std::make_shared<PulseAudioServer>(std::move(connected.value))};
}

PulseAudioServer::PulseAudioServer(std::shared_ptr<PulseAudioConnection> connection)
    : connection_(std::move(connection)),
      hardware_(connection_),
      units_(connection_),
      meters_(connection_) {}

std::unique_ptr<SystemAudioCapture> PulseAudioServer::makeSystemAudioCapture() {
  return std::make_unique<PulseAudioSystemAudioCapture>(connection_);
}

}  // namespace quendix
