#include "capture/audio/MicLevelMonitor.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace quendix {

std::shared_ptr<MicLevelMonitor> MicLevelMonitor::create(Environment environment) {
  return std::shared_ptr<MicLevelMonitor>(new MicLevelMonitor(environment));
}

MicLevelMonitor::MicLevelMonitor(Environment environment) : environment_(environment) {}

MicLevelMonitor::~MicLevelMonitor() { stop(); }

float MicLevelMonitor::level(float decibels) {
  return std::max(0.0f, std::min(1.0f, (decibels + 50.0f) / 50.0f));
}

std::optional<AudioDeviceID> MicLevelMonitor::resolve(const std::string& deviceID) {
  AudioHardware& hardware = environment_.hardware;
  const auto ids = hardware.devices();
  if (ids.ok()) {
    for (AudioDeviceID id : ids.value) {
      const auto uid = hardware.deviceUID(id);
      const auto channels = hardware.inputStreamConfiguration(id);
      const bool input = channels.ok() && !channels.value.empty();
      if (input && uid.ok() && uid.value == deviceID) return id;
    }
  }
  const auto fallback = hardware.defaultInputDevice();
  if (fallback.ok() && fallback.value != 0) return fallback.value;
  return std::nullopt;
}

void MicLevelMonitor::start(const std::string& deviceID, std::function<void(float)> onLevel) {
  if (deviceID_ == deviceID && meter_) return;
  stop();
  if (environment_.authorization.status() != MicrophoneAuthorization::Status::authorized) return;
  const auto device = resolve(deviceID);
  if (!device) return;
  std::shared_ptr<AudioLevelMeter> meter = environment_.meters.makeLevelMeter();
  if (!meter) return;
  meter_ = meter;
  deviceID_ = deviceID;
  queue_.async([meter, device = *device] { meter->start(device); });
  std::weak_ptr<MicLevelMonitor> weak = weak_from_this();
  timer_ = std::make_unique<DispatchTimer>(
      DispatchQueue::main(), std::chrono::nanoseconds(1'000'000'000 / 15), std::chrono::milliseconds(0),
      [weak, onLevel = std::move(onLevel)] {
        auto self = weak.lock();
        if (!self || !self->meter_) return;
        if (const auto power = self->meter_->powerLevel()) onLevel(level(*power));
      });
  timer_->start();
}

void MicLevelMonitor::stop() {
  timer_.reset();
  if (meter_) queue_.async([meter = std::move(meter_)] { meter->stop(); });
  meter_.reset();
  deviceID_.reset();
}

}  // namespace quendix
