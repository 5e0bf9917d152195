#pragma once

namespace quendix {

// What the device manager tells its owner, always on the main queue.
class AudioDeviceManagerDelegate {
 public:
  virtual ~AudioDeviceManagerDelegate() = default;
  // The watched input device has gone away.
  virtual void handleDeviceDisconnection() = 0;
};

}  // namespace quendix
