#include "capture/audio/RecordingDevices.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <utility>

namespace quendix {
namespace {

// Case-insensitive order of names (ASCII letters folded; other bytes as
// they are).
bool nameBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

RecordingDevices::RecordingDevices(AudioHardware& hardware, CameraLister cameras)
    : hardware_(hardware), cameras_(std::move(cameras)) {}

void RecordingDevices::loadSnapshot(std::function<void(const Snapshot&)> completion) {
  queue_.async([this, completion = std::move(completion)] {
    Snapshot snapshot;
    snapshot.microphones = listMicrophones();
    snapshot.defaultMicrophone = defaultMicrophone();
    snapshot.cameras = listCameras();
    {
      std::lock_guard lock(snapshotLock_);
      lastSnapshot_ = snapshot;
    }
    if (completion) DispatchQueue::main().async([completion, snapshot] { completion(snapshot); });
  });
}

std::optional<RecordingDevices::Snapshot> RecordingDevices::lastSnapshot() const {
  std::lock_guard lock(snapshotLock_);
  return lastSnapshot_;
}

std::optional<AudioDeviceID> RecordingDevices::defaultInputDeviceID() {
  const auto read = hardware_.defaultInputDevice();
  if (!read.ok() || read.value == 0) return std::nullopt;
  return read.value;
}

std::string RecordingDevices::nameOf(AudioDeviceID device) {
  const auto name = hardware_.deviceName(device);
  return name.ok() ? name.value : std::string(kUnnamedMicrophone);
}

std::vector<RecordingDevices::Device> RecordingDevices::listMicrophones() {
  std::vector<Device> found;
  if (!hardware_.devicesDataSize().ok()) return found;
  const auto ids = hardware_.devices();
  if (!ids.ok()) return found;
  const auto defaultInput = defaultInputDeviceID();
  for (AudioDeviceID id : ids.value) {
    const bool isDefault = defaultInput == id;
    const auto size = hardware_.inputStreamConfigurationSize(id);
    const auto configuration = size.ok() && size.value > 0 ? hardware_.inputStreamConfiguration(id)
                                                           : decltype(hardware_.inputStreamConfiguration(id)){-1, {}};
    std::uint32_t channels = 0;
    if (configuration.ok()) {
      channels = std::accumulate(configuration.value.begin(), configuration.value.end(), 0u);
    }
    if (channels == 0 && !isDefault) continue;
    const auto alive = hardware_.deviceIsAlive(id);
    if (alive.ok() && alive.value == 0) continue;
    const auto uid = hardware_.deviceUID(id);
    if (!uid.ok() || !uid.value || uid.value->empty()) continue;
    found.push_back({*uid.value, nameOf(id)});
  }
  sortByName(found);
  return found;
}

std::optional<RecordingDevices::Device> RecordingDevices::defaultMicrophone() {
  const auto id = defaultInputDeviceID();
  if (!id) return std::nullopt;
  const auto uid = hardware_.deviceUID(*id);
  if (!uid.ok() || !uid.value || uid.value->empty()) return std::nullopt;
  return Device{*uid.value, nameOf(*id)};
}

std::vector<RecordingDevices::Device> RecordingDevices::listCameras() {
  std::vector<Device> cameras = cameras_ ? cameras_() : std::vector<Device>{};
  sortByName(cameras);
  return cameras;
}

void RecordingDevices::sortByName(std::vector<Device>& devices) {
  std::stable_sort(devices.begin(), devices.end(),
                   [](const Device& a, const Device& b) { return nameBefore(a.name, b.name); });
}

}  // namespace quendix
