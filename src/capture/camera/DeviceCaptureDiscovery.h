#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture/camera/DeviceModel.h"
#include "foundation/Clock.h"
#include "foundation/Published.h"
#include "foundation/Subscription.h"
#include "platform/camera/ExternalCaptureDevices.h"
#include "platform/camera/UsbMobileBus.h"

namespace quendix {

// Finds the iPhones and iPads that can be recorded and tells, in a few
// words, why none can when none can. It joins the capture devices the system
// offers with the raw USB bus, where a device shows up the moment it is
// plugged in: a device on the bus that is not offered as a capture device
// after a grace period is, for the user, locked or not trusting this
// computer.
//
// Threads: main queue only (checked in debug builds); the bus and the
// catalogue notify on their own threads and the discovery hops to the main
// queue. Every timer runs on `Clock::current()`, so tests drive the
// availability with a virtual clock.
class DeviceCaptureDiscovery : public std::enable_shared_from_this<DeviceCaptureDiscovery> {
 public:
  struct Environment {
    std::shared_ptr<UsbMobileBus> usb;
    std::shared_ptr<ExternalCaptureDevices> captureDevices;
    std::shared_ptr<CameraAuthorization> authorization;
  };
  enum class CameraAccess { granted, refused, unknown };

  // How long discovery says "searching" with nothing on the bus, and how
  // long a USB sighting may wait for its capture device before the user is
  // asked to unlock and trust.
  static constexpr auto kSearchGrace = std::chrono::seconds(2);
  static constexpr auto kUnlockGrace = std::chrono::seconds(3);
  // The follow-up refresh fires this long after a grace period ends, so it
  // lands past the deadline rather than on it.
  static constexpr auto kFollowUpSlack = std::chrono::milliseconds(50);

  static std::shared_ptr<DeviceCaptureDiscovery> make(Environment environment);
  ~DeviceCaptureDiscovery();

  Published<DeviceCaptureAvailability> availability{DeviceCaptureAvailability::searching()};
  Published<std::vector<DeviceCaptureDevice>> devices;

  bool isRunning() const;
  // Starts observing; while running only refreshes.
  void start();
  // Stops observing; the published values keep their last state.
  void stop();
  // Recomputes devices and availability now; nothing while stopped.
  void refresh();

  // The offered capture devices that count as iPhones or iPads; empty while
  // stopped.
  std::vector<ExternalCaptureDeviceInfo> appleCaptureDevices() const;
  // Authorised: true; denied or restricted: false; undetermined: asks.
  // Blocks the caller until answered.
  bool requestCameraAccess();

  // --- Rules, exposed for their tests.
  static DeviceCaptureAvailability derive(CameraAccess access,
                                          const std::vector<DeviceCaptureDevice>& devices,
                                          const std::vector<std::pair<USBMobileDevice,
                                                                      Clock::TimePoint>>& pendingUSB,
                                          Clock::TimePoint searchStartedAt, Clock::TimePoint now);
  // The Apple bus records that are phones or tablets.
  static std::vector<USBMobileDevice> mobileDevices(const std::vector<UsbDeviceRecord>& records);
  static bool isAppleCaptureDevice(const ExternalCaptureDeviceInfo& device);
  // Only the hexadecimal digits, lowercased.
  static std::string normalizedHexIdentifier(std::string_view text);
  static DeviceCaptureDevice makeDevice(const ExternalCaptureDeviceInfo& device,
                                        const std::vector<USBMobileDevice>& usbDevices);

 private:
  explicit DeviceCaptureDiscovery(Environment environment);
  void scheduleRefresh();
  void scheduleFollowUpRefresh(Clock::TimePoint now);
  void enableScreenCaptureDevices();

  struct Sighting {
    USBMobileDevice device;
    Clock::TimePoint firstSeen;
  };

  const Environment environment_;
  // Main queue state.
  bool isRunning_ = false;
  bool screenCaptureDevicesEnabled_ = false;
  Subscription catalogueSubscription_;
  std::map<std::string, Sighting> usbFirstSeen_;  // by serial number, else product name
  Clock::TimePoint searchStartedAt_{};
  std::uint64_t refreshGeneration_ = 0;  // cancels a scheduled follow-up refresh
};

// Keeps one discovery running while at least one reason holds it. Starting
// is immediate; the last release stops it half a second later, so handing
// over from the launcher to a recording never restarts it. Main queue only.
class DeviceDiscoveryLifecycle : public std::enable_shared_from_this<DeviceDiscoveryLifecycle> {
 public:
  enum class Reason { launcher, recording };
  static constexpr auto kStopDelay = std::chrono::milliseconds(500);

  static std::shared_ptr<DeviceDiscoveryLifecycle> make(
      std::shared_ptr<DeviceCaptureDiscovery> discovery);
  DeviceDiscoveryLifecycle(const DeviceDiscoveryLifecycle&) = delete;
  DeviceDiscoveryLifecycle& operator=(const DeviceDiscoveryLifecycle&) = delete;

  void begin(Reason reason);
  void end(Reason reason);
  std::set<Reason> reasons() const;

 private:
  explicit DeviceDiscoveryLifecycle(std::shared_ptr<DeviceCaptureDiscovery> discovery);

  const std::shared_ptr<DeviceCaptureDiscovery> discovery_;
  std::set<Reason> reasons_;
  std::uint64_t stopGeneration_ = 0;  // a pending stop runs only while it is current
};

}  // namespace quendix
