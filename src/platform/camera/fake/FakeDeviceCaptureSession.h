#pragma once

#include <map>
#include <mutex>

#include "foundation/Signal.h"
#include "platform/camera/DeviceCaptureSession.h"
#include "platform/media/MediaError.h"

namespace quendix {

// A phone the test drives: it pushes pictures of any size and PCM blocks
// at chosen host times, and scripts the session's refusals and events.
// Pushed samples reach the outputs on their queues (no dropping), whether
// or not the session runs, so a test decides exactly what arrives.
// Thread-safe.
class FakeDeviceCaptureSession final : public DeviceCaptureSession {
 public:
  struct Script {
    std::string localizedName = "Ana’s iPhone";
    std::string modelId = "iPhone15,2";
    std::vector<std::string> ports = {"video", "audio"};
    std::vector<DeviceCaptureFormat> formats = {{1170, 2532, 875704438, {{1, 60}}}};
    std::size_t activeFormat = 0;
    bool refuseVideoOutput = false;
    bool refuseAudioOutput = false;
    std::optional<std::string> formatLockError;
  };

  explicit FakeDeviceCaptureSession(Script script);

  // A black 4:2:0 picture of width × height at `hostTime`.
  void pushVideo(int width, int height, MediaTime hostTime);
  void pushDroppedVideo();
  // `frames` frames of silence in the given layout, starting at `hostTime`.
  void pushAudio(MediaTime hostTime, int frames, int sampleRate = 48000, int channels = 2);
  void emitEvent(Event event, const std::string& detail = {});
  int startCount() const;
  std::size_t activeFormatIndex() const;

  std::string localizedName() const override;
  std::string modelId() const override;
  std::vector<std::string> portMediaTypes() const override;
  std::vector<DeviceCaptureFormat> formats() const override;
  DeviceCaptureFormat activeFormat() const override;
  std::optional<std::string> setActiveFormat(std::size_t index) override;
  bool addVideoOutput(std::function<void(const SampleBuffer&)> frames,
                      std::function<void()> videoDropped,
                      std::shared_ptr<DispatchQueue> queue) override;
  bool addAudioOutput(std::function<void(const SampleBuffer&)> audio,
                      std::shared_ptr<DispatchQueue> queue) override;
  void startRunning() override;
  void stopRunning() override;
  bool isRunning() const override;
  Subscription observe(EventObserver observer) override;

 private:
  mutable std::mutex mutex_;
  Script script_;
  std::function<void(const SampleBuffer&)> video_;
  std::function<void()> dropped_;
  std::shared_ptr<DispatchQueue> videoQueue_;
  std::function<void(const SampleBuffer&)> audio_;
  std::shared_ptr<DispatchQueue> audioQueue_;
  bool running_ = false;
  int starts_ = 0;
  Signal<Event, const std::string&> events_;
};

// Hands out prepared fake sessions by device id; an unknown id throws.
class FakeDeviceCaptureSessions final : public DeviceCaptureSessions {
 public:
  void add(const std::string& deviceId, std::shared_ptr<FakeDeviceCaptureSession> session);
  std::unique_ptr<DeviceCaptureSession> open(const std::string& deviceId) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeDeviceCaptureSession>> sessions_;
};

}  // namespace quendix
