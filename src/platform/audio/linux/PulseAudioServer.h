#pragma once

#include <memory>
#include <string>

#include "platform/audio/SoundServer.h"
#include "platform/audio/linux/PulseAudioConnection.h"
#include "platform/audio/linux/PulseAudioHardware.h"
#include "platform/audio/linux/PulseAudioInputUnit.h"
#include "platform/audio/linux/PulseAudioLevelMeter.h"

namespace quendix {

// The sound server as PulseAudio serves it: one connection (its threaded
// main loop and context) with one device view on it, so that the
// connection's single event subscription has one owner.
//
// A server that goes away is not reconnected: its devices read as gone,
// and the streams on it fail, until the program starts again.
class PulseAudioServer final : public SoundServer {
 public:
  // Null, with the server's status, when no server answers (none is spawned).
  static AudioPropertyRead<std::shared_ptr<PulseAudioServer>> connect(
      const std::string& applicationName);

  explicit PulseAudioServer(std::shared_ptr<PulseAudioConnection> connection);

  AudioHardware& hardware() override { return hardware_; }
  AudioInputUnitFactory& inputUnits() override { return units_; }
  AudioLevelMeterFactory& levelMeters() override { return meters_; }
  std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture() override;

  PulseAudioConnection& connection() { return *connection_; }

 private:
  std::shared_ptr<PulseAudioConnection> connection_;
  PulseAudioHardware hardware_;
  PulseAudioInputUnitFactory units_;
  PulseAudioLevelMeterFactory meters_;
};

}  // namespace quendix
