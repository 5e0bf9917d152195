#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/camera/UsbMobileBus.h"

namespace quendix {

// A bus the test plugs devices into. `plug` and `unplug` change the list and
// call `onChange` on the calling thread when watching. Thread-safe.
class FakeUsbBus final : public UsbMobileBus {
 public:
  void plug(UsbDeviceRecord record);
  // Removes every device equal to `record`.
  void unplug(const UsbDeviceRecord& record);
  bool isWatching() const;

  std::vector<UsbDeviceRecord> devices() override;
  bool startWatching(std::function<void()> onChange) override;
  void stopWatching() override;

 private:
  void notify();
  mutable std::mutex mutex_;
  std::vector<UsbDeviceRecord> devices_;
  std::function<void()> onChange_;
};

}  // namespace quendix
