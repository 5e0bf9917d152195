#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "platform/camera/linux/UdevUsbBus.h"

namespace quendix {
namespace {

namespace fs = std::filesystem;

// A small sysfs tree: the folders of bus/usb/devices with the attribute
// files the kernel writes (one value and a line feed each).
class SysfsFixture {
 public:
  SysfsFixture() : root_(fs::temp_directory_path() / ("quendix-sysfs-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "bus/usb/devices");
  }
  ~SysfsFixture() { fs::remove_all(root_); }

  void device(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> attributes) {
    const auto folder = root_ / "bus/usb/devices" / name;
    fs::create_directories(folder);
    for (const auto& [file, value] : attributes) std::ofstream(folder / file) << value << "\n";
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

TEST(UdevUsbBusTest, ReadsAppleDevicesFromTheSysfsTree) {
  SysfsFixture sysfs;
  sysfs.device("1-1", {{"idVendor", "05ac"}, {"idProduct", "12a8"}, {"product", "iPhone"},
                       {"serial", "00008030001a2b3c4d5e6f70"}});
  sysfs.device("1-1:1.0", {{"bInterfaceClass", "06"}});  // an interface, not a device
  sysfs.device("1-2", {{"idVendor", "046d"}, {"idProduct", "0825"}, {"product", "Webcam C270"}});
  sysfs.device("1-3", {{"idVendor", "05ac"}, {"idProduct", "024f"}, {"product", "Apple Keyboard"}});
  sysfs.device("1-4", {{"idVendor", "05ac"}, {"idProduct", "12ab"}});
  sysfs.device("usb1", {{"idVendor", "1d6b"}, {"idProduct", "0002"}});

  UdevUsbBus bus(sysfs.root());
  const std::vector<UsbDeviceRecord> expected = {
      {0x12a8, "iPhone", "00008030001a2b3c4d5e6f70"},
      {0x024f, "Apple Keyboard", std::nullopt},
      {0x12ab, "", std::nullopt},
  };
  EXPECT_EQ(bus.devices(), expected);
  EXPECT_FALSE(bus.startWatching([] {}));
}

TEST(UdevUsbBusTest, MissingTreeGivesNoDevices) {
  UdevUsbBus bus(fs::path("/nonexistent/quendix-sysfs"));
  EXPECT_TRUE(bus.devices().empty());
}

// The machine's own bus: udev's enumeration finds what the machine's sysfs
// tree holds (none on a machine without USB), and a watch can be stopped
// and started again, as the launcher does each time it opens.
TEST(UdevUsbBusTest, TheSystemBusAgreesWithSysfsAndItsWatchRestarts) {
  auto sorted = [](std::vector<UsbDeviceRecord> records) {
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
      return std::tie(a.productId, a.productString, a.serialNumber) <
             std::tie(b.productId, b.productString, b.serialNumber);
    });
    return records;
  };
  UdevUsbBus bus;
  EXPECT_EQ(sorted(bus.devices()), sorted(UdevUsbBus(fs::path("/")).devices()));

  const bool watching = bus.startWatching([] {});
  EXPECT_EQ(bus.startWatching([] {}), watching) << "a second start keeps the one watch";
  bus.stopWatching();
  bus.stopWatching();  // stopping twice is harmless
  EXPECT_EQ(bus.startWatching([] {}), watching) << "a stopped watch starts again";
  bus.stopWatching();
}

}  // namespace
}  // namespace quendix
