#include "platform/camera/fake/FakeDeviceCaptureSession.h"

#include <algorithm>
#include <cstring>

#include "platform/media/PixelBuffer.h"

namespace quendix {

FakeDeviceCaptureSession::FakeDeviceCaptureSession(Script script) : script_(std::move(script)) {}

void FakeDeviceCaptureSession::pushVideo(int width, int height, MediaTime hostTime) {
  // 4:2:0 buffers have even sides; an odd size asked for is rounded up.
  std::shared_ptr<PixelBuffer> picture = PixelBuffer::make(
      PixelFormat::nv12VideoRange, std::max(2, (width + 1) & ~1), std::max(2, (height + 1) & ~1));
  if (picture) {
    std::memset(picture->plane(0), 16, static_cast<std::size_t>(picture->stride(0)) * picture->planeHeight(0));
    std::memset(picture->plane(1), 128, static_cast<std::size_t>(picture->stride(1)) * picture->planeHeight(1));
  }
  std::function<void(const SampleBuffer&)> handler;
  std::shared_ptr<DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    handler = video_;
    queue = videoQueue_;
  }
  if (!handler || !queue) return;
  auto sample = SampleBuffer::video(std::move(picture), hostTime, MediaTime::make(1, 60));
  queue->async([handler, sample] { handler(sample); });
}

void FakeDeviceCaptureSession::pushDroppedVideo() {
  std::function<void()> handler;
  std::shared_ptr<DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    handler = dropped_;
    queue = videoQueue_;
  }
  if (handler && queue) queue->async(handler);
}

void FakeDeviceCaptureSession::pushAudio(MediaTime hostTime, int frames, int sampleRate, int channels) {
  auto pcm = std::make_shared<AudioPcmBuffer>();
  pcm->sampleRate = sampleRate;
  pcm->channelCount = channels;
  pcm->interleaved.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
  std::function<void(const SampleBuffer&)> handler;
  std::shared_ptr<DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    handler = audio_;
    queue = audioQueue_;
  }
  if (!handler || !queue) return;
  auto sample = SampleBuffer::audio(std::move(pcm), hostTime);
  queue->async([handler, sample] { handler(sample); });
}

void FakeDeviceCaptureSession::emitEvent(Event event, const std::string& detail) {
  events_.emit(event, detail);
}

int FakeDeviceCaptureSession::startCount() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

std::size_t FakeDeviceCaptureSession::activeFormatIndex() const {
  std::lock_guard lock(mutex_);
  return script_.activeFormat;
}

std::string FakeDeviceCaptureSession::localizedName() const {
  std::lock_guard lock(mutex_);
  return script_.localizedName;
}
std::string FakeDeviceCaptureSession::modelId() const {
  std::lock_guard lock(mutex_);
  return script_.modelId;
}
std::vector<std::string> FakeDeviceCaptureSession::portMediaTypes() const {
  std::lock_guard lock(mutex_);
  return script_.ports;
}
std::vector<DeviceCaptureFormat> FakeDeviceCaptureSession::formats() const {
  std::lock_guard lock(mutex_);
  return script_.formats;
}
DeviceCaptureFormat FakeDeviceCaptureSession::activeFormat() const {
  std::lock_guard lock(mutex_);
  return script_.formats.empty() ? DeviceCaptureFormat{} : script_.formats[script_.activeFormat];
}
std::optional<std::string> FakeDeviceCaptureSession::setActiveFormat(std::size_t index) {
  std::lock_guard lock(mutex_);
  if (script_.formatLockError) return script_.formatLockError;
  if (index < script_.formats.size()) script_.activeFormat = index;
  return std::nullopt;
}

bool FakeDeviceCaptureSession::addVideoOutput(std::function<void(const SampleBuffer&)> frames,
                                              std::function<void()> videoDropped,
                                              std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  if (script_.refuseVideoOutput) return false;
  video_ = std::move(frames);
  dropped_ = std::move(videoDropped);
  videoQueue_ = std::move(queue);
  return true;
}

bool FakeDeviceCaptureSession::addAudioOutput(std::function<void(const SampleBuffer&)> audio,
                                              std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  if (script_.refuseAudioOutput) return false;
  audio_ = std::move(audio);
  audioQueue_ = std::move(queue);
  return true;
}

void FakeDeviceCaptureSession::startRunning() {
  std::lock_guard lock(mutex_);
  running_ = true;
  ++starts_;
}
void FakeDeviceCaptureSession::stopRunning() {
  std::lock_guard lock(mutex_);
  running_ = false;
}
bool FakeDeviceCaptureSession::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}
Subscription FakeDeviceCaptureSession::observe(EventObserver observer) {
  return events_.connect(std::move(observer));
}

void FakeDeviceCaptureSessions::add(const std::string& deviceId,
                                    std::shared_ptr<FakeDeviceCaptureSession> session) {
  std::lock_guard lock(mutex_);
  sessions_[deviceId] = std::move(session);
}

std::unique_ptr<DeviceCaptureSession> FakeDeviceCaptureSessions::open(const std::string& deviceId) {
  std::shared_ptr<FakeDeviceCaptureSession> session;
  {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(deviceId);
    if (it == sessions_.end()) {
      throw MediaError(MediaError::kCaptureDomain, 19, "The device is not connected.");
    }
    session = it->second;
  }
  // The recorder owns its session; the test keeps driving the same fake.
  return std::make_unique<ForwardingDeviceCaptureSession>(std::move(session));
}

}  // namespace quendix
