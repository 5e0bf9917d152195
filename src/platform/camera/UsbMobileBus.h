#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendix {

// The USB devices of one vendor as the bus reports them, the moment they are
// plugged in, whether or not anything else has made use of them yet.
struct UsbDeviceRecord {
  std::uint16_t productId = 0;       // 0 when the device reports none
  std::string productString;         // empty when the device reports none
  std::optional<std::string> serialNumber;
  bool operator==(const UsbDeviceRecord&) const = default;
};

// Sightings of the USB bus for Apple's vendor id (1452).
//
// Threads: `devices` may be called from any thread. `startWatching` calls
// `onChange` on a thread of the bus's own after every arrival or removal of
// such a device; the caller hops to its own queue. `stopWatching` returns
// once no call of `onChange` runs any more.
class UsbMobileBus {
 public:
  static constexpr std::uint16_t kAppleVendorId = 1452;

  virtual ~UsbMobileBus() = default;
  // Every device of the vendor now on the bus, in the bus's order; empty
  // when the bus cannot be read.
  virtual std::vector<UsbDeviceRecord> devices() = 0;
  // Does nothing when already watching; returns false when watching could
  // not be set up (the caller still reads `devices` whenever it refreshes).
  virtual bool startWatching(std::function<void()> onChange) = 0;
  virtual void stopWatching() = 0;
};

}  // namespace quendix
