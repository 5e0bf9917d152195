#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/Subscription.h"
#include "platform/media/SampleBuffer.h"

namespace quendix {

// One picture format a capture device offers.
struct DeviceCaptureFormat {
  int width = 0;
  int height = 0;
  std::uint32_t subtype = 0;  // four-character code, e.g. '420v'
  std::vector<std::pair<double, double>> frameRateRanges;  // min, max
  bool operator==(const DeviceCaptureFormat&) const = default;
};

// A capture session around one connected phone or tablet: its video (and,
// when it has an audio port, its sound) as timed samples.
//
// Pictures arrive as 4:2:0 video-range frames stamped with host time;
// sound as PCM blocks. Outputs deliver on the queue given when they were
// added; `videoDropped` is called there for a picture the session had to
// drop. Events (the device went away, the session stopped with an error)
// are reported on a thread of the session's own.
class DeviceCaptureSession {
 public:
  enum class Event { disconnected, runtimeError };
  using EventObserver = std::function<void(Event event, const std::string& detail)>;

  virtual ~DeviceCaptureSession() = default;

  virtual std::string localizedName() const = 0;
  virtual std::string modelId() const = 0;
  // Media types of the device input's ports ("video", "audio", "muxed").
  virtual std::vector<std::string> portMediaTypes() const = 0;
  virtual std::vector<DeviceCaptureFormat> formats() const = 0;
  virtual DeviceCaptureFormat activeFormat() const = 0;
  // The error text when the device could not be locked for configuration.
  virtual std::optional<std::string> setActiveFormat(std::size_t index) = 0;

  // False when the session refuses the output.
  virtual bool addVideoOutput(std::function<void(const SampleBuffer&)> frames,
                              std::function<void()> videoDropped,
                              std::shared_ptr<DispatchQueue> queue) = 0;
  virtual bool addAudioOutput(std::function<void(const SampleBuffer&)> audio,
                              std::shared_ptr<DispatchQueue> queue) = 0;

  virtual void startRunning() = 0;
  virtual void stopRunning() = 0;
  virtual bool isRunning() const = 0;

  [[nodiscard]] virtual Subscription observe(EventObserver observer) = 0;
};

// Opens capture sessions by device id.
// A session handed out as its own object while another owner (a test, a
// timer) keeps the shared one: every call goes to `shared`.
class ForwardingDeviceCaptureSession : public DeviceCaptureSession {
 public:
  explicit ForwardingDeviceCaptureSession(std::shared_ptr<DeviceCaptureSession> shared)
      : shared_(std::move(shared)) {}

  std::string localizedName() const override { return shared_->localizedName(); }
  std::string modelId() const override { return shared_->modelId(); }
  std::vector<std::string> portMediaTypes() const override { return shared_->portMediaTypes(); }
  std::vector<DeviceCaptureFormat> formats() const override { return shared_->formats(); }
  DeviceCaptureFormat activeFormat() const override { return shared_->activeFormat(); }
  std::optional<std::string> setActiveFormat(std::size_t index) override {
    return shared_->setActiveFormat(index);
  }
  bool addVideoOutput(std::function<void(const SampleBuffer&)> frames,
                      std::function<void()> videoDropped,
                      std::shared_ptr<DispatchQueue> queue) override {
    return shared_->addVideoOutput(std::move(frames), std::move(videoDropped), std::move(queue));
  }
  bool addAudioOutput(std::function<void(const SampleBuffer&)> audio,
                      std::shared_ptr<DispatchQueue> queue) override {
    return shared_->addAudioOutput(std::move(audio), std::move(queue));
  }
  void startRunning() override { shared_->startRunning(); }
  void stopRunning() override { shared_->stopRunning(); }
  bool isRunning() const override { return shared_->isRunning(); }
  [[nodiscard]] Subscription observe(EventObserver observer) override {
    return shared_->observe(std::move(observer));
  }

 protected:
  DeviceCaptureSession& shared() { return *shared_; }

 private:
  std::shared_ptr<DeviceCaptureSession> shared_;
};

class DeviceCaptureSessions {
 public:
  virtual ~DeviceCaptureSessions() = default;
  // Throws MediaError when the device input cannot be created.
  virtual std::unique_ptr<DeviceCaptureSession> open(const std::string& deviceId) = 0;
};

// Scales a 4:2:0 or BGRA picture onto an NV12 canvas of another size,
// aspect ratio kept, the uncovered area black in video range (luma 16,
// chroma 128); Letterbox keeps its scaler for the next picture. Nothing when
// the picture cannot be converted.
std::shared_ptr<const PixelBuffer> letterboxNv12(const PixelBuffer& picture,
                                                 std::shared_ptr<PixelBuffer> canvas);

}  // namespace quendix
