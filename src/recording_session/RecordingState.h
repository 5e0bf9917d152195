#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/TrackedEventData.h"
#include "foundation/Geometry.h"
#include "foundation/Json.h"
#include "foundation/Task.h"
#include "recording_session/RecordingSession.h"
#include "recording_session/ViewportDimensions.h"

namespace quendix {

class AudioRecorder;
class UserDefaults;
// Objects of neighbouring subsystems that the store only holds; their own
// subsystems define them.
class CaptureWindow;       // platform/screen_capture
class CaptureApplication;  // platform/screen_capture
class CameraRecorder;
class SystemAudioRecorder;
class DeviceRecordingSession;
class ScreenCaptureRecorder;
class LiveMultipartUploadSession;
struct MultipartUploadHandle;  // a multipart upload opened by the service
struct CompanionUploadUrls;    // upload targets of the companion files

// Everything one recording accumulates between its start and its hand-over
// to the upload: the target, the workspace, the viewport, the companion
// recorders and their files, the upload handles and live upload sessions,
// the timing anchors of the companion tracks and the countdown controls.
// `resetState()` empties it for the next recording.
//
// Two facts also go to the user defaults so that they survive a crash:
// "isRecording" (a recording is live) and "recordingId" (the service id of
// the current recording). Both are cleared at launch.
//
// Threads: the public fields are set and read by the recording manager, its
// operations and the completion path on the main thread (the device
// recording sets its own fields before the completion reads them), except
// the atomics, which the microphone and countdown paths write from their
// own threads. The fields behind `stateLock` are touched by capture
// threads and are reached only through their accessors, which hold the lock
// for the read or write alone.
class RecordingState {
 public:
  // Coarse lifecycle derived from the live session (raw values are the case
  // names).
  enum class LifecycleState { idle, preparing, countdown, recording, completing };

  // What a finished device recording passes to its upload.
  struct DeviceCaptureComplete {
    std::string recordingId;
    json::Json parameters = json::Json::object();
  };

  // Over the program's settings, which outlive it; the program makes one
  // and hands it on.
  explicit RecordingState(UserDefaults& userDefaults);
  RecordingState(const RecordingState&) = delete;
  RecordingState& operator=(const RecordingState&) = delete;

  // Clears "isRecording" and "recordingId" left by an interrupted run,
  // logging a warning when either was set. Called once at launch, before any
  // recording can start.
  void recoverFromStalePersistedStateOnLaunch();
  // Empties the store: persisted keys, every field but `countdownTask`.
  // Stops nothing: owners stop recorders and uploads before the reset.
  void resetState();
  // Stores the target of a new screen recording.
  void configureTarget(
      std::uint32_t displayId, std::shared_ptr<CaptureWindow> window,
      std::optional<std::vector<std::shared_ptr<CaptureWindow>>> excludingWindows,
      std::optional<std::vector<std::shared_ptr<CaptureApplication>>> applications,
      std::optional<std::vector<std::shared_ptr<CaptureApplication>>> excludingApplications,
      std::optional<Rect> customScreenFrame, std::optional<Rect> windowFrameOverride,
      std::optional<Rect> captureRegion);

  // Offset of the microphone track against the video, in seconds: the first
  // video frame's host time minus the companion time-line start. Nothing
  // when the microphone was off or lost, or either time is unknown.
  std::optional<double> microphoneOffsetSeconds() const;

  // The lifecycle of a live session in `phase` (nothing: none is live), as
  // `RecordingSessionCenter::currentPhase` gives it.
  static LifecycleState lifecycle(std::optional<RecordingSession::Phase> phase);

  // Locked fields.
  std::optional<double> videoFirstFrameHostTime() const;
  void setVideoFirstFrameHostTime(std::optional<double> seconds);
  std::optional<double> companionTimelineStartMediaTime() const;
  void setCompanionTimelineStartMediaTime(std::optional<double> seconds);
  // Sets the start when none is set yet; returns whether it did.
  bool setCompanionTimelineStartMediaTimeIfUnset(double seconds);
  bool preparationOverlayDismissedForCapture() const;
  void setPreparationOverlayDismissedForCapture(bool dismissed);
  std::optional<std::vector<std::uint8_t>> capturedThumbnailData() const;
  void setCapturedThumbnailData(std::optional<std::vector<std::uint8_t>> jpeg);

  // Persisted keys.
  static constexpr std::string_view kIsRecordingKey = "isRecording";
  static constexpr std::string_view kRecordingIdKey = "recordingId";

  UserDefaults& userDefaults;

  // Target.
  std::optional<std::uint32_t> displayId;
  std::shared_ptr<CaptureWindow> window;
  std::optional<std::vector<std::shared_ptr<CaptureWindow>>> excludingWindows;
  std::optional<std::vector<std::shared_ptr<CaptureApplication>>> applications;
  std::optional<std::vector<std::shared_ptr<CaptureApplication>>> excludingApplications;
  std::optional<std::string> currentTeamId;
  std::optional<ViewportDimensions> storedViewportDimensions;
  std::optional<Rect> customScreenFrame;
  std::optional<Rect> windowFrameOverride;
  std::optional<Rect> captureRegion;

  // Companion recorders and their files.
  std::shared_ptr<AudioRecorder> audioRecorder;
  std::atomic<bool> microphoneCaptureDidFail{false};
  std::atomic<bool> microphoneWasEnabledForSession{false};
  std::atomic<bool> microphoneLostDuringRecording{false};
  std::shared_ptr<CameraRecorder> cameraRecorder;
  std::shared_ptr<SystemAudioRecorder> systemAudioRecorder;
  std::optional<std::filesystem::path> cameraVideoUrl;
  std::optional<std::filesystem::path> systemAudioUrl;
  std::shared_ptr<DeviceRecordingSession> deviceRecording;
  std::optional<DeviceCaptureComplete> deviceCaptureComplete;
  std::optional<std::vector<TrackedEventData>> capturedRawEvents;
  std::optional<std::filesystem::path> aiInferenceVideoUrl;
  std::optional<std::chrono::system_clock::time_point> recordingStartedAt;

  // Service upload handles and live uploads. The start request writes the
  // four targets on its own task while a delete may clear them on the
  // clean-up queue: both go through the two calls below. Reads come after
  // the start answered.
  void setUploadTargets(std::shared_ptr<const MultipartUploadHandle> mainVideo,
                        std::shared_ptr<const MultipartUploadHandle> aiInferenceVideo,
                        std::shared_ptr<const MultipartUploadHandle> cameraVideo,
                        std::shared_ptr<const CompanionUploadUrls> companionUrls);
  void clearUploadTargets(bool includingCamera);
  std::shared_ptr<const MultipartUploadHandle> mainVideoUpload;
  std::shared_ptr<const MultipartUploadHandle> aiInferenceVideoUpload;
  std::shared_ptr<const MultipartUploadHandle> cameraVideoUpload;
  std::shared_ptr<const CompanionUploadUrls> companionUploadUrls;
  std::shared_ptr<LiveMultipartUploadSession> mainVideoLiveUploadSession;
  std::shared_ptr<LiveMultipartUploadSession> aiInferenceLiveUploadSession;
  std::shared_ptr<LiveMultipartUploadSession> cameraVideoLiveUploadSession;

  // Screen recorder and its start time (seconds since 1970).
  std::shared_ptr<ScreenCaptureRecorder> screenCaptureRecorder;
  std::optional<double> videoStartTimestamp;

  // Countdown controls.
  std::optional<Task<>> countdownTask;
  std::atomic<bool> isCountdownCancelled{false};
  std::atomic<bool> isCountdownSkipped{false};

 private:
  mutable std::mutex stateLock_;
  std::mutex uploadTargetsLock_;
  // Guarded by stateLock_.
  std::optional<std::vector<std::uint8_t>> capturedThumbnailData_;
  std::optional<double> videoFirstFrameHostTime_;          // host-clock seconds
  std::optional<double> companionTimelineStartMediaTime_;  // host-clock seconds
  bool preparationOverlayDismissedForCapture_ = false;
};

// "idle", "preparing", "countdown", "recording", "completing".
std::string_view rawValue(RecordingState::LifecycleState state);

}  // namespace quendix
