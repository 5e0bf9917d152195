#include "platform/camera/fake/FakeExternalCaptureDevices.h"

#include <algorithm>

namespace quendix {

void FakeExternalCaptureDevices::connect(ExternalCaptureDeviceInfo device) {
  {
    std::lock_guard lock(mutex_);
    devices_.push_back(device);
  }
  changed_.emit(Change{ChangeKind::connected, device});
  changed_.emit(Change{ChangeKind::listChanged, std::nullopt});
}

void FakeExternalCaptureDevices::disconnect(const std::string& uniqueId) {
  std::optional<ExternalCaptureDeviceInfo> gone;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [&](const auto& d) { return d.uniqueId == uniqueId; });
    if (it == devices_.end()) return;
    gone = *it;
    gone->isConnected = false;
    devices_.erase(it);
  }
  changed_.emit(Change{ChangeKind::disconnected, gone});
  changed_.emit(Change{ChangeKind::listChanged, std::nullopt});
}

void FakeExternalCaptureDevices::setAllowStatus(int status) {
  std::lock_guard lock(mutex_);
  allowStatus_ = status;
}

int FakeExternalCaptureDevices::allowCalls() const {
  std::lock_guard lock(mutex_);
  return allowCalls_;
}

int FakeExternalCaptureDevices::allowScreenCaptureDevices() {
  std::lock_guard lock(mutex_);
  ++allowCalls_;
  return allowStatus_;
}

std::vector<ExternalCaptureDeviceInfo> FakeExternalCaptureDevices::devices() {
  std::lock_guard lock(mutex_);
  return devices_;
}

Subscription FakeExternalCaptureDevices::observe(std::function<void(const Change&)> observer) {
  return changed_.connect(std::move(observer));
}

void FakeCameraAuthorization::setStatus(Status status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void FakeCameraAuthorization::setAnswer(bool granted) {
  std::lock_guard lock(mutex_);
  answer_ = granted;
}

int FakeCameraAuthorization::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

CameraAuthorization::Status FakeCameraAuthorization::status() {
  std::lock_guard lock(mutex_);
  return status_;
}

void FakeCameraAuthorization::requestAccess(std::function<void(bool)> completion) {
  bool granted = false;
  {
    std::lock_guard lock(mutex_);
    ++requests_;
    if (status_ == Status::notDetermined) {
      status_ = answer_ ? Status::authorized : Status::denied;
    }
    granted = status_ == Status::authorized;
  }
  completion(granted);
}

}  // namespace quendix
