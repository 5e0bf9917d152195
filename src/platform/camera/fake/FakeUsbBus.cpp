#include "platform/camera/fake/FakeUsbBus.h"

#include <algorithm>

namespace quendix {

void FakeUsbBus::plug(UsbDeviceRecord record) {
  {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(record));
  }
  notify();
}

void FakeUsbBus::unplug(const UsbDeviceRecord& record) {
  {
    std::lock_guard lock(mutex_);
    std::erase(devices_, record);
  }
  notify();
}

bool FakeUsbBus::isWatching() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(onChange_);
}

std::vector<UsbDeviceRecord> FakeUsbBus::devices() {
  std::lock_guard lock(mutex_);
  return devices_;
}

bool FakeUsbBus::startWatching(std::function<void()> onChange) {
  std::lock_guard lock(mutex_);
  if (!onChange_) onChange_ = std::move(onChange);
  return true;
}

void FakeUsbBus::stopWatching() {
  std::lock_guard lock(mutex_);
  onChange_ = nullptr;
}

void FakeUsbBus::notify() {
  std::function<void()> onChange;
  {
    std::lock_guard lock(mutex_);
    onChange = onChange_;
  }
  if (onChange) onChange();
}

}  // namespace quendix
