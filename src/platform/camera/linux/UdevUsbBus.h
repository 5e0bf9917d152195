#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/camera/UsbMobileBus.h"

namespace quendix {

// The USB bus through libudev: `devices` enumerates the "usb_device" nodes
// whose idVendor is 05ac and reads idProduct, product and serial from their
// sysfs attributes; watching runs a udev monitor of the "usb" subsystem on a
// thread of its own and reports adds and removes of Apple devices.
//
// With a sysfs root (tests: a fixture tree), `devices` reads
// <root>/bus/usb/devices/* instead of asking udev; watching is then off.
class UdevUsbBus final : public UsbMobileBus {
 public:
  UdevUsbBus();
  explicit UdevUsbBus(std::filesystem::path sysfsRoot);
  ~UdevUsbBus() override;

  std::vector<UsbDeviceRecord> devices() override;
  bool startWatching(std::function<void()> onChange) override;
  void stopWatching() override;

  // The record of one device folder of sysfs; nothing when it is not an
  // Apple device (or not a device at all: interfaces have no idVendor).
  static std::optional<UsbDeviceRecord> readDeviceFolder(const std::filesystem::path& folder);

 private:
  const std::optional<std::filesystem::path> sysfsRoot_;
  std::mutex mutex_;
  std::jthread watcher_;  // guarded by mutex_
  int wakeFd_ = -1;       // eventfd that ends the watcher; guarded by mutex_
};

}  // namespace quendix
