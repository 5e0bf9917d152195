#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Subscription.h"

namespace quendix {

// A capture device that carries picture and sound together, as a connected
// phone or tablet is offered once it is unlocked and trusts this computer.
struct ExternalCaptureDeviceInfo {
  std::string uniqueId;
  std::string localizedName;
  std::string manufacturer;
  std::string modelId;
  bool hasMuxedMedia = false;
  bool isConnected = true;
  bool operator==(const ExternalCaptureDeviceInfo&) const = default;
};

// The system's list of external capture devices and the switch that lets
// screen-capture devices appear in it.
//
// Threads: `devices` from any thread; the observer is called on a thread of
// the catalogue's own (the caller hops to its queue).
class ExternalCaptureDevices {
 public:
  enum class ChangeKind { listChanged, connected, disconnected };
  struct Change {
    ChangeKind kind = ChangeKind::listChanged;
    std::optional<ExternalCaptureDeviceInfo> device;  // for connected/disconnected
  };

  virtual ~ExternalCaptureDevices() = default;
  // Asks the system to offer screen-capture devices. Returns 0 on success,
  // else the system's status code.
  virtual int allowScreenCaptureDevices() = 0;
  virtual std::vector<ExternalCaptureDeviceInfo> devices() = 0;
  [[nodiscard]] virtual Subscription observe(std::function<void(const Change&)> observer) = 0;
};

// The camera permission that the system applies to capture devices.
class CameraAuthorization {
 public:
  enum class Status { notDetermined, restricted, denied, authorized };
  virtual ~CameraAuthorization() = default;
  virtual Status status() = 0;
  // Asks the user when not determined; calls `completion` with the answer on
  // any thread. Answers at once otherwise.
  virtual void requestAccess(std::function<void(bool)> completion) = 0;
};

}  // namespace quendix
