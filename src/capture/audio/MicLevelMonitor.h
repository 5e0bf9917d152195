#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/DispatchQueue.h"
#include "foundation/DispatchTimer.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/AudioLevelMeter.h"
#include "platform/audio/MicrophoneAuthorization.h"

namespace quendix {

// The launcher's live level of the chosen microphone: a level meter on the
// device, read fifteen times a second and mapped from decibels to 0...1
// (-50 dB and below give 0, 0 dB gives 1).
//
//   monitor.start("alsa_input.usb-...", [&](float level) { meter.set(level); });
//   monitor.stop();
//
// A monitor that cannot start (no permission, no device, the stream
// refused) stays idle and never calls back. Starting again for the device
// it runs changes nothing.
//
// Threads: `start` and `stop` on the main thread; the meter's stream starts
// and stops on "com.quendix.launcher.miclevel"; the level is delivered on
// the main queue.
class MicLevelMonitor : public std::enable_shared_from_this<MicLevelMonitor> {
 public:
  static constexpr std::string_view kQueueLabel = "com.quendix.launcher.miclevel";

  struct Environment {
    AudioHardware& hardware;
    AudioLevelMeterFactory& meters;
    MicrophoneAuthorization& authorization;
  };

  static std::shared_ptr<MicLevelMonitor> create(Environment environment);
  ~MicLevelMonitor();

  void start(const std::string& deviceID, std::function<void(float)> onLevel);
  void stop();
  bool isRunning() const { return meter_ != nullptr; }

  // The level for a power in decibels.
  static float level(float decibels);

 private:
  explicit MicLevelMonitor(Environment environment);
  std::optional<AudioDeviceID> resolve(const std::string& deviceID);

  Environment environment_;
  DispatchQueue queue_{std::string(kQueueLabel)};
  std::shared_ptr<AudioLevelMeter> meter_;
  std::unique_ptr<DispatchTimer> timer_;
  std::optional<std::string> deviceID_;
};

}  // namespace quendix
