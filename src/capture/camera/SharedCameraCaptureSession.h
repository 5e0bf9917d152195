#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/DispatchQueue.h"
#include "foundation/Required.h"
#include "platform/camera/CameraCapture.h"

namespace quendix {

// Receives the camera's frames while attached to the shared session.
class CameraFrameReceiver {
 public:
  virtual ~CameraFrameReceiver() = default;
  // On the queue the receiver gave when it attached.
  virtual void captureOutput(const SampleBuffer& frame) = 0;
};

// The one camera stream of the process, shared by the previews (launcher,
// camera bubble) and the camera recorder, so that the bubble shows the very
// picture that is recorded. The program makes it over its cameras and hands
// the same one to each of them.
//
// The camera runs exactly while at least one preview holds it or a recorder
// is attached:
//
//   event                              effect
//   first acquirePreview               stream opened for the preference, started
//   further acquirePreview             count grows; reopened if the preference changed
//   releasePreview down to 0, no rec.  stream stopped and released
//   attachRecorder                     opened if needed, frames to the recorder, started
//   detachRecorder, previews held      frames no longer routed; camera keeps running
//   detachRecorder, no preview         stream stopped and released
//   stopAllPreviews                    count 0, recorder flag cleared, stream released
//
// A running recording keeps its camera: reconfiguring is refused while a
// recorder is attached.
//
// Threads: all state lives on the serial queue "SharedCameraCaptureSession".
// acquire/release/reconfigure return at once; stopAllPreviews and
// detachRecorder wait for the queue and must not be called from it;
// attachRecorder waits at most `kAttachTimeout`. `captureSession` may be
// read from any thread (the previews read it on the main thread).
class SharedCameraCaptureSession {
 public:
  struct Environment {
    Required<std::shared_ptr<CameraSystem>> cameras;
    // The camera's unique id when the camera is on (see RecordingPreferences).
    Required<std::function<std::optional<std::string>()>> selectedCameraSource;
  };

  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;
  static constexpr auto kAttachTimeout = std::chrono::seconds(8);
  static constexpr const char* kQueueLabel = "SharedCameraCaptureSession";

  explicit SharedCameraCaptureSession(Environment environment);
  ~SharedCameraCaptureSession();
  SharedCameraCaptureSession(const SharedCameraCaptureSession&) = delete;
  SharedCameraCaptureSession& operator=(const SharedCameraCaptureSession&) = delete;

  void acquirePreview();
  void releasePreview();
  void reconfigureForCurrentPreference();
  void stopAllPreviews();

  // Routes the frames to `receiver` on `queue` and starts the camera.
  // Throws CameraRecordingError (cameraNotFound; recordingNotStarted when
  // the queue did not answer in time) or the error of opening the camera.
  // An attach that completes after its caller gave up is undone, so the
  // camera never keeps running for a recorder whose start already failed.
  void attachRecorder(std::shared_ptr<CameraFrameReceiver> receiver,
                      std::shared_ptr<DispatchQueue> queue);
  void detachRecorder();

  std::shared_ptr<CameraStream> captureSession() const;
  // Every frame of the running camera is also handed to `handler` (null
  // removes it): on the recorder's queue while one is attached, else on a
  // queue of the session's own. Keep it cheap. Any thread.
  void setPreviewFrameHandler(CameraStream::FrameHandler handler);
  CameraSystem& cameras() const { return *environment_.cameras.get(); }

  // State as the queue sees it (tests, diagnostics).
  struct Snapshot {
    int previewRefCount = 0;
    bool isRecordingActive = false;
    std::optional<std::string> configuredDeviceId;
    bool isRunning = false;
  };
  Snapshot snapshot() const;

 private:
  struct Attachment;
  struct PreviewTap;
  void routePreviewFramesOnQueue();
  void startPreviewOnQueue();
  void reconfigureForCurrentPreferenceIfNeeded();
  void ensureSessionConfigured();
  void applyCameraEnhancements(CameraStream& stream);
  void stopSessionOnQueue();
  void setSession(std::shared_ptr<CameraStream> stream, std::optional<std::string> deviceId);

  const Environment environment_;
  const std::shared_ptr<DispatchQueue> queue_;
  const std::shared_ptr<DispatchQueue> previewQueue_;
  const std::shared_ptr<PreviewTap> previewTap_;

  // On queue_.
  std::optional<std::string> configuredDeviceId_;
  int previewRefCount_ = 0;
  bool isRecordingActive_ = false;
  std::shared_ptr<Attachment> attachment_;  // the attach in force, if any

  mutable std::mutex sessionMutex_;
  std::shared_ptr<CameraStream> captureSession_;  // written on queue_ under sessionMutex_
};

}  // namespace quendix
