#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/screen/AIInferenceVideoRecorder.h"
#include "capture/screen/ScreenCaptureRecorder.h"
#include "foundation/Required.h"
#include "foundation/Task.h"
#include "platform/media/MediaError.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "recording_session/RecordingManagerError.h"
#include "upload/records/MultipartUploadKind.h"

namespace quendix {

class LiveMultipartUploadSession;
class RecordingState;
class TempFileManager;

// What the screen side asks of the rest of the program around one
// recording: the recording manager's two entries, the microphone, camera,
// system-audio, events, countdown and on-screen controls. Nothing is done by
// default: the program implements every member, tests give explicit fakes.
class ScreenRecordingCompanions {
 public:
  struct ScreenAccess {
    bool granted = true;
    bool contentVisible = true;
  };
  struct MicrophoneFiles {
    std::optional<std::filesystem::path> spoken;
    std::optional<std::filesystem::path> microphone;
  };

  virtual ~ScreenRecordingCompanions() = default;

  // Permissions.
  virtual ScreenAccess verifyScreenRecordingAccess() = 0;
  // The recording manager.
  virtual void forceCleanupWithCancellation() = 0;
  virtual void finishRecording(const RecordingManagerError& interruption) = 0;
  virtual void handleCaptureStopped(const MediaError& error,
                                    std::optional<std::uint32_t> displayId) = 0;
  // Countdown card and on-screen controls (main thread).
  struct RecordingBar {
    bool exists = false;
    bool visible = false;
    double alpha = 0;
    bool hiddenByUser = false;
  };
  virtual void dismissCountdown() = 0;
  virtual RecordingBar recordingBar() = 0;
  virtual void showRecordingBar() = 0;
  virtual void bringRecordingBarToFront() = 0;
  // Darkens the rest of the screen around `area` (global coordinates).
  virtual void showAreaScrim(const Rect& area) = 0;
  virtual void showCameraBubble() = 0;
  virtual void hideCameraBubble() = 0;
  // The window's bounds on screen now, when it is shown.
  virtual std::optional<Rect> windowBounds(std::uint32_t windowID) = 0;
  // Power.
  virtual void enableRecordingProtections() = 0;
  // Events: the recorded rectangle, the display frame and the video start.
  virtual void startEventListening(const Rect& recordedRect, const Rect& displayFrame,
                                   double videoStart) = 0;
  // Microphone; the throwing ones end the operation that called them.
  virtual void ensureMicrophoneCaptureActive() = 0;
  // The pause's start and span on the host clock, as the screen recorder
  // measured them (nothing when it has none): the span every track cuts.
  virtual void pauseMicrophone(std::optional<double> pausedAtHostSeconds) = 0;
  virtual void resumeMicrophone(std::optional<double> pausedSeconds) = 0;
  virtual void restartMicrophone() = 0;
  virtual bool hasMicrophoneRecorder() = 0;
  virtual bool microphoneRecordingEnabled() = 0;
  virtual void prepareMicrophoneForCompletion() = 0;
  virtual std::optional<MicrophoneFiles> completeMicrophone() = 0;
  // Camera.
  virtual void startCamera() = 0;
  // The screen recorder's measure of the pause, as for the audio tracks.
  virtual void pauseCamera(std::optional<double> pausedAtHostSeconds) = 0;
  virtual void resumeCamera(std::optional<double> pausedSeconds) = 0;
  virtual void restartCameraAndWaitForFirstFrame() = 0;
  virtual std::optional<std::filesystem::path> stopCamera() = 0;
  virtual std::optional<std::filesystem::path> cameraOutputURL() = 0;
  // System audio.
  virtual bool hasSystemAudio() = 0;
  virtual void pauseSystemAudio(std::optional<double> pausedAtHostSeconds) = 0;
  virtual void resumeSystemAudio(std::optional<double> pausedSeconds) = 0;
  virtual void resetSystemAudioForRestart() = 0;
  virtual std::optional<std::filesystem::path> completeSystemAudio() = 0;
};

// The screen side of a recording: checks that the target can be captured,
// builds and starts the screen recorder with the AI-inference video, the
// controls, the camera, the microphone and the live uploads; pauses,
// resumes and restarts them; completes them into the recording's files.
//
// Threads: the operations block their caller (the recording manager's
// task) while the recorder starts or finishes; never call them on the main
// thread, which must keep running: the start's success and the controls are
// handled there.
class ScreenRecordingOperation {
 public:
  using RecorderFactory =
      std::function<std::shared_ptr<ScreenCaptureRecorder>(const ScreenCaptureRecorder::Target&)>;
  using UploadSessionFactory = std::function<std::shared_ptr<LiveMultipartUploadSession>(
      MultipartUploadKind kind, const std::string& teamId, const std::string& recordingId,
      const std::string& uploadId, const std::string& s3Key, const std::filesystem::path& file)>;

  struct Environment {
    Environment(RecordingState& state, TempFileManager& tempFiles, ScreenCaptureProvider& provider,
                RecorderFactory recorders, std::shared_ptr<AIInferenceVideoRecorder> aiRecorder,
                ScreenRecordingCompanions& companions,
                Required<UploadSessionFactory> uploadSessions)
        : state(state),
          tempFiles(tempFiles),
          provider(provider),
          recorders(std::move(recorders)),
          aiRecorder(std::move(aiRecorder)),
          companions(companions),
          uploadSessions(std::move(uploadSessions)) {}
    RecordingState& state;
    TempFileManager& tempFiles;
    ScreenCaptureProvider& provider;
    RecorderFactory recorders;
    std::shared_ptr<AIInferenceVideoRecorder> aiRecorder;
    ScreenRecordingCompanions& companions;
    // Opens the live uploads of the recording's videos.
    Required<UploadSessionFactory> uploadSessions;
  };

  struct CompletedFiles {
    std::filesystem::path video;
    std::optional<std::filesystem::path> spokenAudio;
    std::optional<std::filesystem::path> microphoneAudio;
    std::vector<std::string> notices;
  };

  static constexpr const char* kPartialVideoNotice =
      "The video couldn\u2019t be finished cleanly, so the last moments may be missing.";
  static constexpr const char* kMicrophoneLostNotice =
      "The microphone audio couldn\u2019t be saved, so this recording has no sound.";

  explicit ScreenRecordingOperation(Environment environment);
  ~ScreenRecordingOperation();

  // Throws RecordingManagerError (a capture error with its own message).
  void initializeScreenCaptureRecorder();
  void performPreflightValidation(std::uint32_t displayId,
                                  const std::shared_ptr<CaptureWindow>& window);
  void startScreenRecording(const std::shared_ptr<ScreenCaptureRecorder>& recorder,
                            const Rect& recordableSourceRect);

  void pauseRecording();
  void resumeRecording();
  void restartRecording();

  // Throws only recordingCompletionFailed (no usable video at all).
  CompletedFiles completeScreenRecording(const std::shared_ptr<ScreenCaptureRecorder>& recorder);

  void startMainVideoLiveUploadIfNeeded(const ScreenCaptureRecorder& recorder);
  void startAiInferenceLiveUploadIfNeeded();
  void startCameraVideoLiveUploadIfNeeded();

  // Main thread: bar, scrim and camera bubble, once per recording (again
  // when the bar has gone although the flag says they are up).
  void installLiveRecordingUIIfNeeded();
  void showCaptureScrim();
  // Main thread; the flag is cleared when a recording starts or ends.
  static void clearLiveRecordingUIFlag();
  static bool liveRecordingUIInstalled();

  // Waits for the AI-inference and camera starts begun so far (tests,
  // shutdown).
  void waitForBackgroundWork();

 private:
  ScreenCaptureRecorder::Target target() const;
  std::optional<std::string> recordingId() const;
  void storeViewportDimensions(const ScreenCaptureRecorder& recorder);
  // `beforeTimeZero`: started with the main video, which tells it its time
  // 0 once its first frame is written, and which starts its upload. Resumed
  // once the start has been tried.
  // `capturing` is resumed once the companion's stream runs (or its start
  // failed).
  Continuation<bool> startAiInferenceCapture(bool beforeTimeZero,
                                             Continuation<bool> capturing = {});
  void installRecorderHooks(ScreenCaptureRecorder& recorder);

  Environment env_;
  struct Background;
  std::shared_ptr<Background> background_;
};

}  // namespace quendix
