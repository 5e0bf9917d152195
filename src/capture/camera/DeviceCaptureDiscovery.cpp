#include "capture/camera/DeviceCaptureDiscovery.h"

#include <algorithm>
#include <cctype>
#include <future>

#include "foundation/DispatchQueue.h"
#include "logging/Logger.h"

namespace quendix {
namespace {

constexpr Logger::Component kDeviceCaptureLog{"DEVICE_CAPTURE"};

constexpr std::uint16_t kFirstMobileProductId = 4752;
constexpr std::uint16_t kLastMobileProductId = 4783;
// Shorter serials are too likely to match by chance.
constexpr std::size_t kMinMatchingHexDigits = 16;

std::string lowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string usbKey(const USBMobileDevice& device) {
  return device.serialNumber.value_or(device.productName);
}

std::string quotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += "\"" + items[i] + "\"";
  }
  return out + "]";
}

DeviceCaptureDiscovery::CameraAccess accessOf(CameraAuthorization::Status status) {
  switch (status) {
    case CameraAuthorization::Status::authorized: return DeviceCaptureDiscovery::CameraAccess::granted;
    case CameraAuthorization::Status::denied:
    case CameraAuthorization::Status::restricted:
      return DeviceCaptureDiscovery::CameraAccess::refused;
    case CameraAuthorization::Status::notDetermined:
      return DeviceCaptureDiscovery::CameraAccess::unknown;
  }
  return DeviceCaptureDiscovery::CameraAccess::unknown;
}

}  // namespace

std::shared_ptr<DeviceCaptureDiscovery> DeviceCaptureDiscovery::make(Environment environment) {
  return std::shared_ptr<DeviceCaptureDiscovery>(new DeviceCaptureDiscovery(std::move(environment)));
}

DeviceCaptureDiscovery::DeviceCaptureDiscovery(Environment environment)
    : environment_(std::move(environment)) {}

DeviceCaptureDiscovery::~DeviceCaptureDiscovery() {
  catalogueSubscription_.reset();
  if (environment_.usb) environment_.usb->stopWatching();
}

bool DeviceCaptureDiscovery::isRunning() const { return isRunning_; }

void DeviceCaptureDiscovery::enableScreenCaptureDevices() {
  if (screenCaptureDevicesEnabled_) return;
  const int status = environment_.captureDevices->allowScreenCaptureDevices();
  if (status == 0) {
    screenCaptureDevicesEnabled_ = true;
    kDeviceCaptureLog.info("Screen capture devices enabled");
  } else {
    kDeviceCaptureLog.error("Could not enable screen capture devices (CMIO status " +
                            std::to_string(status) + ")");
  }
}

void DeviceCaptureDiscovery::scheduleRefresh() {
  DispatchQueue::main().async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->refresh();
  });
}

void DeviceCaptureDiscovery::start() {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (isRunning_) {
    refresh();
    return;
  }
  isRunning_ = true;
  searchStartedAt_ = Clock::current().now();
  kDeviceCaptureLog.info("Discovery started");
  enableScreenCaptureDevices();

  std::weak_ptr<DeviceCaptureDiscovery> weak = weak_from_this();
  catalogueSubscription_ =
      environment_.captureDevices->observe([weak](const ExternalCaptureDevices::Change& change) {
        if (change.device && change.kind != ExternalCaptureDevices::ChangeKind::listChanged) {
          const auto& d = *change.device;
          const char* verb =
              change.kind == ExternalCaptureDevices::ChangeKind::connected ? "Connected" : "Disconnected";
          kDeviceCaptureLog.info(std::string(verb) + ": " + d.localizedName + " model=" +
                                 d.modelId + " muxed=" + (d.hasMuxedMedia ? "true" : "false"));
        }
        DispatchQueue::main().async([weak] {
          if (auto self = weak.lock()) self->refresh();
        });
      });
  environment_.usb->startWatching([weak] {
    DispatchQueue::main().async([weak] {
      if (auto self = weak.lock()) self->refresh();
    });
  });
  refresh();
}

void DeviceCaptureDiscovery::stop() {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (!isRunning_) return;
  isRunning_ = false;
  catalogueSubscription_.reset();
  environment_.usb->stopWatching();
  usbFirstSeen_.clear();
  ++refreshGeneration_;
  kDeviceCaptureLog.info("Discovery stopped");
}

std::vector<ExternalCaptureDeviceInfo> DeviceCaptureDiscovery::appleCaptureDevices() const {
  if (!isRunning_) return {};
  std::vector<ExternalCaptureDeviceInfo> out;
  for (auto& device : environment_.captureDevices->devices()) {
    if (isAppleCaptureDevice(device)) out.push_back(std::move(device));
  }
  return out;
}

bool DeviceCaptureDiscovery::requestCameraAccess() {
  switch (environment_.authorization->status()) {
    case CameraAuthorization::Status::authorized: return true;
    case CameraAuthorization::Status::denied:
    case CameraAuthorization::Status::restricted: return false;
    case CameraAuthorization::Status::notDetermined: break;
  }
  auto answer = std::make_shared<std::promise<bool>>();
  auto future = answer->get_future();
  environment_.authorization->requestAccess([answer](bool granted) { answer->set_value(granted); });
  return future.get();
}

void DeviceCaptureDiscovery::refresh() {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (!isRunning_) return;
  const auto now = Clock::current().now();

  const auto usbDevices = mobileDevices(environment_.usb->devices());
  std::map<std::string, Sighting> seen;
  for (const auto& device : usbDevices) {
    const auto key = usbKey(device);
    if (seen.count(key)) continue;
    auto old = usbFirstSeen_.find(key);
    seen.emplace(key, old != usbFirstSeen_.end() ? old->second : Sighting{device, now});
  }
  usbFirstSeen_ = std::move(seen);

  std::vector<DeviceCaptureDevice> captureDevices;
  for (const auto& device : appleCaptureDevices()) {
    captureDevices.push_back(makeDevice(device, usbDevices));
  }

  std::vector<std::pair<USBMobileDevice, Clock::TimePoint>> pending;
  for (const auto& [key, sighting] : usbFirstSeen_) {
    const bool matched =
        sighting.device.serialNumber &&
        std::any_of(captureDevices.begin(), captureDevices.end(),
                    [&](const auto& d) { return d.id == *sighting.device.serialNumber; });
    if (captureDevices.empty() || !matched) pending.emplace_back(sighting.device, sighting.firstSeen);
  }

  const auto access = accessOf(environment_.authorization->status());
  const auto next = derive(access, captureDevices, pending, searchStartedAt_, now);

  devices.setIfChanged(captureDevices);
  if (availability.setIfChanged(next)) {
    std::vector<std::string> captureNames;
    for (const auto& d : captureDevices) {
      captureNames.push_back(d.name + " [" + std::string(rawValue(d.kind)) + "]");
    }
    std::vector<std::string> usbNames;
    for (const auto& [key, sighting] : usbFirstSeen_) usbNames.push_back(sighting.device.productName);
    kDeviceCaptureLog.info("Availability: " + next.launcherStatusText() + " (capture devices: " +
                           quotedList(captureNames) + ", usb: " + quotedList(usbNames) + ")");
  }
  scheduleFollowUpRefresh(now);
}

void DeviceCaptureDiscovery::scheduleFollowUpRefresh(Clock::TimePoint now) {
  const std::uint64_t generation = ++refreshGeneration_;
  if (availability.value().kind() != DeviceCaptureAvailability::Case::searching) return;
  std::optional<Clock::TimePoint> earliest;
  auto consider = [&](Clock::TimePoint deadline) {
    if (deadline > now && (!earliest || deadline < *earliest)) earliest = deadline;
  };
  consider(searchStartedAt_ + kSearchGrace);
  for (const auto& [key, sighting] : usbFirstSeen_) consider(sighting.firstSeen + kUnlockGrace);
  if (!earliest) return;
  DispatchQueue::main().asyncAfter(
      *earliest + kFollowUpSlack - now, [weak = weak_from_this(), generation] {
        auto self = weak.lock();
        if (self && self->refreshGeneration_ == generation) self->refresh();
      });
}

DeviceCaptureAvailability DeviceCaptureDiscovery::derive(
    CameraAccess access, const std::vector<DeviceCaptureDevice>& devices,
    const std::vector<std::pair<USBMobileDevice, Clock::TimePoint>>& pendingUSB,
    Clock::TimePoint searchStartedAt, Clock::TimePoint now) {
  if (access == CameraAccess::refused) return DeviceCaptureAvailability::cameraAccessDenied();
  if (!devices.empty()) return DeviceCaptureAvailability::ready(devices);
  if (pendingUSB.empty()) {
    return now - searchStartedAt < kSearchGrace ? DeviceCaptureAvailability::searching()
                                                : DeviceCaptureAvailability::noDevice();
  }
  const auto earliest = std::min_element(pendingUSB.begin(), pendingUSB.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
  if (now - earliest->second < kUnlockGrace) return DeviceCaptureAvailability::searching();
  return DeviceCaptureAvailability::needsUnlockOrTrust(
      inferDeviceKind({earliest->first.productName}));
}

std::vector<USBMobileDevice> DeviceCaptureDiscovery::mobileDevices(
    const std::vector<UsbDeviceRecord>& records) {
  std::vector<USBMobileDevice> out;
  for (const auto& r : records) {
    const std::string product = lowercased(r.productString);
    const bool counts = (r.productId >= kFirstMobileProductId && r.productId <= kLastMobileProductId) ||
                        startsWith(product, "iphone") || startsWith(product, "ipad") ||
                        startsWith(product, "ipod");
    if (!counts) continue;
    out.push_back({r.productString.empty() ? std::string(USBMobileDevice::kUnnamedProduct)
                                           : r.productString,
                   r.serialNumber});
  }
  return out;
}

bool DeviceCaptureDiscovery::isAppleCaptureDevice(const ExternalCaptureDeviceInfo& device) {
  if (!device.hasMuxedMedia) return false;
  const auto model = lowercased(device.modelId);
  return lowercased(device.manufacturer).find("apple") != std::string::npos ||
         model.find("ios") != std::string::npos || model.find("iphone") != std::string::npos ||
         model.find("ipad") != std::string::npos;
}

std::string DeviceCaptureDiscovery::normalizedHexIdentifier(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isxdigit(c)) out.push_back(static_cast<char>(std::tolower(c)));
  }
  return out;
}

DeviceCaptureDevice DeviceCaptureDiscovery::makeDevice(const ExternalCaptureDeviceInfo& device,
                                                       const std::vector<USBMobileDevice>& usbDevices) {
  const auto id = normalizedHexIdentifier(device.uniqueId);
  std::vector<std::string> names;
  if (id.size() >= kMinMatchingHexDigits) {
    for (const auto& usb : usbDevices) {
      if (!usb.serialNumber) continue;
      const auto serial = normalizedHexIdentifier(*usb.serialNumber);
      if (serial.size() < kMinMatchingHexDigits) continue;
      if (id.find(serial) != std::string::npos || serial.find(id) != std::string::npos) {
        names.push_back(usb.productName);
        break;
      }
    }
  }
  names.push_back(device.localizedName);
  return {device.uniqueId, device.localizedName, inferDeviceKind(names)};
}

std::shared_ptr<DeviceDiscoveryLifecycle> DeviceDiscoveryLifecycle::make(
    std::shared_ptr<DeviceCaptureDiscovery> discovery) {
  return std::shared_ptr<DeviceDiscoveryLifecycle>(
      new DeviceDiscoveryLifecycle(std::move(discovery)));
}

DeviceDiscoveryLifecycle::DeviceDiscoveryLifecycle(
    std::shared_ptr<DeviceCaptureDiscovery> discovery)
    : discovery_(std::move(discovery)) {}

void DeviceDiscoveryLifecycle::begin(Reason reason) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  ++stopGeneration_;
  reasons_.insert(reason);
  discovery_->start();
}

void DeviceDiscoveryLifecycle::end(Reason reason) {
  QUENDIX_DCHECK_ON_QUEUE(DispatchQueue::main());
  if (reasons_.erase(reason) == 0 || !reasons_.empty()) return;
  const std::uint64_t generation = ++stopGeneration_;
  DispatchQueue::main().asyncAfter(kStopDelay, [weak = weak_from_this(), generation] {
    auto self = weak.lock();
    if (!self || self->stopGeneration_ != generation || !self->reasons_.empty()) return;
    self->discovery_->stop();
  });
}

std::set<DeviceDiscoveryLifecycle::Reason> DeviceDiscoveryLifecycle::reasons() const {
  return reasons_;
}

}  // namespace quendix
