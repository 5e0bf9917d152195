#include "platform/camera/linux/UdevUsbBus.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace quendix {
namespace {

struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
  void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

constexpr const char* kAppleVendorHex = "05ac";

std::optional<std::string> readAttribute(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

std::uint16_t parseHex16(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  try {
    std::size_t used = 0;
    const unsigned long value = std::stoul(*text, &used, 16);
    return used == text->size() && value <= 0xffff ? static_cast<std::uint16_t>(value) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

bool isAppleDevice(udev_device* device) {
  const char* vendor = udev_device_get_sysattr_value(device, "idVendor");
  return vendor && std::string_view(vendor) == kAppleVendorHex;
}

}  // namespace

UdevUsbBus::UdevUsbBus() = default;
UdevUsbBus::UdevUsbBus(std::filesystem::path sysfsRoot) : sysfsRoot_(std::move(sysfsRoot)) {}

UdevUsbBus::~UdevUsbBus() { stopWatching(); }

std::optional<UsbDeviceRecord> UdevUsbBus::readDeviceFolder(const std::filesystem::path& folder) {
  const auto vendor = readAttribute(folder / "idVendor");
  if (!vendor || parseHex16(vendor) != kAppleVendorId) return std::nullopt;
  UsbDeviceRecord record;
  record.productId = parseHex16(readAttribute(folder / "idProduct"));
  record.productString = readAttribute(folder / "product").value_or("");
  record.serialNumber = readAttribute(folder / "serial");
  return record;
}

std::vector<UsbDeviceRecord> UdevUsbBus::devices() {
  std::vector<UsbDeviceRecord> out;
  if (sysfsRoot_) {
    std::error_code ec;
    std::vector<std::filesystem::path> folders;
    for (const auto& entry :
         std::filesystem::directory_iterator(*sysfsRoot_ / "bus/usb/devices", ec)) {
      folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
      if (auto record = readDeviceFolder(folder)) out.push_back(std::move(*record));
    }
    return out;
  }
  UdevPtr<udev> context(udev_new());
  if (!context) return out;
  UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
  if (!enumerate) return out;
  udev_enumerate_add_match_subsystem(enumerate.get(), "usb");
  udev_enumerate_add_match_property(enumerate.get(), "DEVTYPE", "usb_device");
  udev_enumerate_add_match_sysattr(enumerate.get(), "idVendor", kAppleVendorHex);
  if (udev_enumerate_scan_devices(enumerate.get()) < 0) return out;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    const char* syspath = udev_list_entry_get_name(entry);
    if (!syspath) continue;
    UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), syspath));
    if (!device || !isAppleDevice(device.get())) continue;
    if (auto record = readDeviceFolder(syspath)) out.push_back(std::move(*record));
  }
  return out;
}

bool UdevUsbBus::startWatching(std::function<void()> onChange) {
  std::lock_guard lock(mutex_);
  if (watcher_.joinable()) return true;
  if (sysfsRoot_) return false;
  UdevPtr<udev> context(udev_new());
  if (!context) return false;
  UdevPtr<udev_monitor> monitor(udev_monitor_new_from_netlink(context.get(), "udev"));
  if (!monitor) return false;
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "usb", "usb_device") < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0) {
    return false;
  }
  const int wake = eventfd(0, EFD_CLOEXEC);
  if (wake < 0) return false;
  wakeFd_ = wake;
  watcher_ = std::jthread([context = std::move(context), monitor = std::move(monitor), wake,
                           onChange = std::move(onChange)] {
    const int fd = udev_monitor_get_fd(monitor.get());
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      UdevPtr<udev_device> device(udev_monitor_receive_device(monitor.get()));
      if (!device) continue;
      const char* action = udev_device_get_action(device.get());
      const std::string_view act = action ? action : "";
      // A removed device has lost its attributes; its properties keep the ids.
      const char* vendor = udev_device_get_property_value(device.get(), "ID_VENDOR_ID");
      const bool apple = (vendor && std::string_view(vendor) == kAppleVendorHex) ||
                         isAppleDevice(device.get());
      if (apple && (act == "add" || act == "remove" || act == "bind" || act == "unbind")) {
        onChange();
      }
    }
  });
  return true;
}

void UdevUsbBus::stopWatching() {
  std::jthread watcher;
  int wake = -1;
  {
    std::lock_guard lock(mutex_);
    watcher = std::move(watcher_);
    wake = std::exchange(wakeFd_, -1);
  }
  if (wake >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake, &one, sizeof one);
  }
  if (watcher.joinable()) watcher.join();
  if (wake >= 0) close(wake);
}

}  // namespace quendix
