#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/camera/CameraRecorder.h"
#include "recording_session/RecordingEvent.h"
#include "recording_session/RecordingSession.h"

namespace quendix {

class RecordingState;

// The camera step of a screen recording: starts the camera recorder when
// the camera is on, waits briefly for its first frame, starts the live
// upload of the camera file, restarts and cancels it with the recording,
// and turns the recorder's failures into the recording's track-lost signal.
// It never fails the recording: without a camera, or with a broken one, the
// screen and microphone go on.
//
// Threads: `startCameraRecordingBeforeAudio` runs on a worker of its own
// (it blocks up to 8 + 3 s); restart blocks its caller up to 5 + 3 s; the
// delegate callbacks arrive on the main queue. Pausing, resuming and
// stopping are done by the screen recording on the recorder directly.
class CameraRecordingOperation final : public CameraRecorderDelegate,
                                       public std::enable_shared_from_this<CameraRecordingOperation> {
 public:
  struct Environment {
    RecordingState* state = nullptr;
    std::function<std::shared_ptr<CameraRecorder>(const std::string& recordingId)> makeRecorder;
    // Starts the live multipart upload of the camera file when the service's
    // start answer carried one.
    std::function<void()> startCameraVideoLiveUploadIfNeeded;
    // Hides the camera bubble, which releases the camera (main queue).
    std::function<void()> hideCameraPreview;
    std::function<std::optional<RecordingSession::Phase>()> currentPhase;
    std::function<void(RecordingEvent)> emit;
  };

  static constexpr auto kFirstFrameTimeout = std::chrono::seconds(3);

  static std::shared_ptr<CameraRecordingOperation> make(Environment environment);

  void startCameraRecordingBeforeAudio();
  void restartRecordingAndWaitForFirstFrame();
  void cancelRecording();

  void cameraRecorderDidStartRecording(CameraRecorder& recorder) override;
  void cameraRecorderDidStopRecording(CameraRecorder& recorder) override;
  void cameraRecorderDidFail(CameraRecorder& recorder, std::exception_ptr error) override;

 private:
  explicit CameraRecordingOperation(Environment environment);
  const Environment environment_;
};

}  // namespace quendix
