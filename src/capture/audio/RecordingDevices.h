#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "platform/audio/AudioHardware.h"

namespace quendix {

// The launcher's lists of microphones and cameras, made off the main thread
// and cached, so that the launcher can show the last lists at once and
// refresh them afterwards.
//
// A microphone is any live input device with a unique id (its `id`, what
// "SelectedMicrophoneSource" stores) and at least one input channel; the
// default input is listed even without readable channels. Lists are sorted
// by name, ignoring case, keeping the found order of equal names.
//
// Threads: listings run one after another on "com.quendix.launcher.devices";
// completions run on the main queue; `lastSnapshot` from any thread.
// Lifetime: outlives the listings it started (the program keeps one).
class RecordingDevices {
 public:
  struct Device {
    std::string id;
    std::string name;
    bool operator==(const Device&) const = default;
  };
  struct Snapshot {
    std::vector<Device> microphones;
    std::optional<Device> defaultMicrophone;
    std::vector<Device> cameras;
    bool operator==(const Snapshot&) const = default;
  };
  // The cameras of the system; cameras come with the camera capture, so
  // without one the list is empty.
  using CameraLister = std::function<std::vector<Device>()>;

  static constexpr std::string_view kQueueLabel = "com.quendix.launcher.devices";
  // The name of a microphone that reports none.
  static constexpr std::string_view kUnnamedMicrophone = "Microphone";

  RecordingDevices(AudioHardware& hardware, CameraLister cameras = nullptr);

  // Lists on the queue, caches the result, then calls `completion` (when
  // given) with it on the main queue. Returns at once.
  void loadSnapshot(std::function<void(const Snapshot&)> completion = nullptr);
  std::optional<Snapshot> lastSnapshot() const;

  std::vector<Device> listMicrophones();
  std::optional<Device> defaultMicrophone();
  std::vector<Device> listCameras();
  static void sortByName(std::vector<Device>& devices);

 private:
  std::optional<AudioDeviceID> defaultInputDeviceID();
  std::string nameOf(AudioDeviceID device);

  AudioHardware& hardware_;
  CameraLister cameras_;
  DispatchQueue queue_{std::string(kQueueLabel)};
  mutable std::mutex snapshotLock_;
  std::optional<Snapshot> lastSnapshot_;
};

}  // namespace quendix
