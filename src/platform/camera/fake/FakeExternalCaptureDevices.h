#pragma once

#include <mutex>
#include <vector>

#include "foundation/Signal.h"
#include "platform/camera/ExternalCaptureDevices.h"

namespace quendix {

// A catalogue the test fills. `connect` and `disconnect` change the list and
// notify observers on the calling thread, as the system would: first the
// connection notice, then the list change. Thread-safe.
class FakeExternalCaptureDevices final : public ExternalCaptureDevices {
 public:
  void connect(ExternalCaptureDeviceInfo device);
  void disconnect(const std::string& uniqueId);
  // The status `allowScreenCaptureDevices` answers (0: success).
  void setAllowStatus(int status);
  int allowCalls() const;

  int allowScreenCaptureDevices() override;
  std::vector<ExternalCaptureDeviceInfo> devices() override;
  Subscription observe(std::function<void(const Change&)> observer) override;

 private:
  mutable std::mutex mutex_;
  std::vector<ExternalCaptureDeviceInfo> devices_;
  int allowStatus_ = 0;
  int allowCalls_ = 0;
  Signal<const Change&> changed_;
};

class FakeCameraAuthorization final : public CameraAuthorization {
 public:
  void setStatus(Status status);
  // The answer a request gives while not determined; the status follows it.
  void setAnswer(bool granted);
  int requests() const;

  Status status() override;
  void requestAccess(std::function<void(bool)> completion) override;

 private:
  mutable std::mutex mutex_;
  Status status_ = Status::authorized;
  bool answer_ = true;
  int requests_ = 0;
};

}  // namespace quendix
