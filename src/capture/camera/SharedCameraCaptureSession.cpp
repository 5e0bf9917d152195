#include "capture/camera/SharedCameraCaptureSession.h"

#include <algorithm>

#include "capture/camera/CameraRecordingError.h"
#include "foundation/DispatchSemaphore.h"
#include "logging/Logger.h"

namespace quendix {

constexpr Logger::Component kCameraSharedLog{"CAMERA_SHARED"};

// One attach of a recorder. The caller and the queue job agree under the
// mutex on whether the attach counts: a job that finishes after the caller
// gave up undoes its own attach.
struct SharedCameraCaptureSession::Attachment {
  std::mutex mutex;
  bool abandoned = false;
  bool finished = false;
  std::exception_ptr error;
};

// The previews' share of the frames. Held by the frame handlers, so that a
// frame still queued when the session goes finds it alive.
struct SharedCameraCaptureSession::PreviewTap {
  std::mutex mutex;
  CameraStream::FrameHandler handler;

  void deliver(const SampleBuffer& frame) {
    CameraStream::FrameHandler h;
    {
      std::lock_guard lock(mutex);
      h = handler;
    }
    if (h) h(frame);
  }
};

SharedCameraCaptureSession::SharedCameraCaptureSession(Environment environment)
    : environment_(std::move(environment)),
      queue_(std::make_shared<DispatchQueue>(kQueueLabel)),
      previewQueue_(std::make_shared<DispatchQueue>(std::string(kQueueLabel) + ".preview")),
      previewTap_(std::make_shared<PreviewTap>()) {}

void SharedCameraCaptureSession::setPreviewFrameHandler(CameraStream::FrameHandler handler) {
  std::lock_guard lock(previewTap_->mutex);
  previewTap_->handler = std::move(handler);
}

void SharedCameraCaptureSession::routePreviewFramesOnQueue() {
  auto stream = captureSession();
  if (!stream) return;
  auto tap = previewTap_;
  stream->setFrameHandler([tap](const SampleBuffer& frame) { tap->deliver(frame); },
                          previewQueue_);
}

SharedCameraCaptureSession::~SharedCameraCaptureSession() {
  queue_->sync([this] { stopSessionOnQueue(); });
}

void SharedCameraCaptureSession::acquirePreview() {
  queue_->async([this] {
    ++previewRefCount_;
    startPreviewOnQueue();
  });
}

void SharedCameraCaptureSession::releasePreview() {
  queue_->async([this] {
    previewRefCount_ = std::max(previewRefCount_ - 1, 0);
    if (previewRefCount_ == 0 && !isRecordingActive_) stopSessionOnQueue();
  });
}

void SharedCameraCaptureSession::reconfigureForCurrentPreference() {
  queue_->async([this] { reconfigureForCurrentPreferenceIfNeeded(); });
}

void SharedCameraCaptureSession::stopAllPreviews() {
  queue_->sync([this] {
    previewRefCount_ = 0;
    isRecordingActive_ = false;
    attachment_.reset();
    stopSessionOnQueue();
  });
}

void SharedCameraCaptureSession::attachRecorder(std::shared_ptr<CameraFrameReceiver> receiver,
                                                std::shared_ptr<DispatchQueue> queue) {
  auto attachment = std::make_shared<Attachment>();
  auto done = std::make_shared<DispatchSemaphore>(0);
  std::weak_ptr<CameraFrameReceiver> weakReceiver = receiver;
  queue_->async([this, attachment, done, weakReceiver, queue] {
    std::exception_ptr error;
    try {
      ensureSessionConfigured();
    } catch (...) {
      error = std::current_exception();
    }
    bool abandoned = false;
    {
      std::lock_guard lock(attachment->mutex);
      attachment->finished = true;
      attachment->error = error;
      abandoned = attachment->abandoned;
    }
    if (!error && !abandoned) {
      auto stream = captureSession();
      auto tap = previewTap_;
      stream->setFrameHandler(
          [weakReceiver, tap](const SampleBuffer& frame) {
            if (auto r = weakReceiver.lock()) r->captureOutput(frame);
            tap->deliver(frame);
          },
          queue);
      if (!stream->isRunning()) stream->startRunning();
      isRecordingActive_ = true;
      attachment_ = attachment;
    } else if (abandoned && !error) {
      kCameraSharedLog.warning("Camera attach finished after its time-out — detaching");
      if (previewRefCount_ == 0 && !isRecordingActive_) stopSessionOnQueue();
    }
    done->signal();
  });

  const bool answered = done->wait(kAttachTimeout);
  std::lock_guard lock(attachment->mutex);
  if (!answered && !attachment->finished) {
    attachment->abandoned = true;
    throw CameraRecordingError(CameraRecordingError::Kind::recordingNotStarted);
  }
  if (auto error = std::exchange(attachment->error, nullptr)) std::rethrow_exception(error);
}

void SharedCameraCaptureSession::detachRecorder() {
  queue_->sync([this] {
    isRecordingActive_ = false;
    attachment_.reset();
    if (auto stream = captureSession()) stream->setFrameHandler(nullptr, nullptr);
    if (previewRefCount_ == 0) {
      stopSessionOnQueue();
    } else {
      routePreviewFramesOnQueue();
    }
  });
}

std::shared_ptr<CameraStream> SharedCameraCaptureSession::captureSession() const {
  std::lock_guard lock(sessionMutex_);
  return captureSession_;
}

SharedCameraCaptureSession::Snapshot SharedCameraCaptureSession::snapshot() const {
  Snapshot s;
  queue_->sync([&] {
    s.previewRefCount = previewRefCount_;
    s.isRecordingActive = isRecordingActive_;
    s.configuredDeviceId = configuredDeviceId_;
    auto stream = captureSession();
    s.isRunning = stream && stream->isRunning();
  });
  return s;
}

void SharedCameraCaptureSession::setSession(std::shared_ptr<CameraStream> stream,
                                            std::optional<std::string> deviceId) {
  std::lock_guard lock(sessionMutex_);
  captureSession_ = std::move(stream);
  configuredDeviceId_ = std::move(deviceId);
}

void SharedCameraCaptureSession::startPreviewOnQueue() {
  try {
    ensureSessionConfigured();
  } catch (const std::exception& e) {
    kCameraSharedLog.warning(std::string("Camera preview couldn't start: ") + e.what());
    return;
  }
  auto stream = captureSession();
  if (stream && !stream->isRunning()) {
    if (!isRecordingActive_) routePreviewFramesOnQueue();
    stream->startRunning();
  }
}

void SharedCameraCaptureSession::reconfigureForCurrentPreferenceIfNeeded() {
  if (isRecordingActive_) {
    kCameraSharedLog.warning("Ignoring device reconfigure — recording is active (configured=" +
                             configuredDeviceId_.value_or("nil") + ")");
    return;
  }
  if (previewRefCount_ == 0) return;
  const auto old = configuredDeviceId_;
  startPreviewOnQueue();
  if (old == configuredDeviceId_) return;
  kCameraSharedLog.info("Reconfigured preview device " + old.value_or("nil") + " → " +
                        configuredDeviceId_.value_or("nil"));
}

void SharedCameraCaptureSession::ensureSessionConfigured() {
  const auto preference = environment_.selectedCameraSource();
  if (!preference) throw CameraRecordingError(CameraRecordingError::Kind::cameraNotFound);
  if (captureSession() && configuredDeviceId_ == preference) return;
  stopSessionOnQueue();

  auto& cameras = *environment_.cameras.get();
  std::optional<CameraDeviceInfo> camera;
  for (const auto& device : cameras.videoDevices()) {
    if (device.uniqueId == *preference) {
      camera = device;
      break;
    }
  }
  if (!camera) camera = cameras.defaultVideoDevice();
  if (!camera) throw CameraRecordingError(CameraRecordingError::Kind::cameraNotFound);

  std::shared_ptr<CameraStream> stream = cameras.openStream(*camera, kWidth, kHeight);
  applyCameraEnhancements(*stream);
  // The preference, not the camera opened: asking again for a camera that is
  // missing does not reopen the default one.
  setSession(std::move(stream), preference);
  kCameraSharedLog.info("Shared capture session configured for device " + *preference);
}

void SharedCameraCaptureSession::applyCameraEnhancements(CameraStream& stream) {
  if (auto error = stream.applyContinuousAutoModes()) {
    kCameraSharedLog.warning("Could not lock camera for enhancement: " + *error);
    return;
  }
  kCameraSharedLog.info("Applied continuous auto-exposure/white-balance");
}

void SharedCameraCaptureSession::stopSessionOnQueue() {
  auto stream = captureSession();
  if (stream) {
    stream->setFrameHandler(nullptr, nullptr);
    stream->stopRunning();
  }
  setSession(nullptr, std::nullopt);
}

}  // namespace quendix
