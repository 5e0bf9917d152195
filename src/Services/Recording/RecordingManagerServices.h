#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/Recording/ScreenRecordingOperation.h"
#include "account/WorkspaceTargetStore.h"
#include "events/TrackedEventData.h"
#include "foundation/Geometry.h"
#include "recording_files/RecordingSessionMarker.h"
#include "upload/records/MultipartUploadKind.h"

namespace quendix {

class CaptureWindow;
class RecordingUploadContext;
struct MultipartUploadHandle;

// What the recording manager asks of its neighbours. Each is a small
// interface with nothing done by default: the program implements every
// member, tests give explicit fakes.

// The countdown card and its outline. Main thread, except where noted.
class CountdownCard {
 public:
  using Action = std::function<void()>;
  virtual ~CountdownCard() = default;

  // Shows the card over a screen rectangle (global coordinates) or over a
  // whole display, counting down `seconds`; Cancel runs `onCancel`, Start
  // now runs `onSkip`, both on the main thread.
  virtual void showForRect(const Rect& rect, std::int64_t seconds, Action onCancel,
                           Action onSkip) = 0;
  virtual void showForDisplay(std::uint32_t displayId, std::int64_t seconds, Action onCancel,
                              Action onSkip) = 0;
  // The card stops counting and shows that the recording is starting.
  virtual void showStarting() = 0;
  virtual void close() = 0;
  // The card's window number, once its panel is made.
  virtual std::optional<std::uint32_t> panelWindowNumber() = 0;
};

// The recording bar and the other live controls around a recording. Main
// thread.
class RecordingControls {
 public:
  // The bar's engine-facing flags.
  enum class Flag { completeLoading, cancelLoading, restartLoading, paused };
  virtual ~RecordingControls() = default;

  // True when screen recording and input access are granted; otherwise the
  // set-up window is shown and the answer is false. Called off the main
  // thread.
  virtual bool ensureRecordingPermissions() = 0;
  // Clears the window highlight and closes an open area picker.
  virtual void clearTargetSelection() = 0;
  // Hides the launcher (keeping its camera preview) and the picking UI.
  virtual void hideAllRecordingOverlays() = 0;
  // Makes the panel when needed and orders it in, transparent, so that its
  // window exists before capture starts; its window number.
  virtual std::optional<std::uint32_t> warmUpCameraBubble() = 0;
  virtual std::optional<std::uint32_t> warmUpRecordingBar() = 0;
  virtual void hideCameraBubble() = 0;
  // Takes the area scrims down.
  virtual void removeScrims() = 0;
  virtual void tearDownRecordingBar() = 0;
  virtual void setFlag(Flag flag, bool value) = 0;
};

// The launcher side of a start: the update gate, the free space, the
// window to bring forward and the start cue. Main thread unless noted.
class StartServices {
 public:
  virtual ~StartServices() = default;
  // False while an update must be installed first (the updater shows why).
  virtual bool allowsRecording() = 0;
  // Free bytes of the temporary folder's volume; any thread.
  virtual std::optional<std::int64_t> freeDiskSpace() = 0;
  // Brings the window to the front without moving it; throws when it
  // cannot.
  virtual void focusWindow(const CaptureWindow& window) = 0;
  virtual void showSystemAudioSkippedNoticeIfNeeded() = 0;
  // Plays the start cue from its beginning; its length in seconds, or
  // nothing when there is no player.
  virtual std::optional<double> playStartCue() = 0;
};

// The capture tracks of a screen recording: microphone, system audio,
// screen, events, the AI-inference video and the camera. Called from the
// manager's task, never on the main thread, except where noted.
class RecordingTracks {
 public:
  using CompletedFiles = ScreenRecordingOperation::CompletedFiles;
  virtual ~RecordingTracks() = default;

  virtual void prepareMicrophone() = 0;
  virtual void armMicrophone() = 0;
  // Cancels the microphone recorder held by the state and deletes its files.
  virtual void cancelMicrophoneRecorder() = 0;
  virtual void prepareSystemAudio() = 0;
  virtual void cancelSystemAudio() = 0;

  // Main thread.
  virtual void installLiveRecordingUI() = 0;
  virtual void clearLiveRecordingUIFlag() = 0;
  // Builds and starts the screen recorder with its companions and live
  // uploads; throws what stopped it.
  virtual void initializeScreenCapture() = 0;
  virtual void pauseScreen() = 0;
  virtual void resumeScreen() = 0;
  virtual void restartScreen() = 0;
  // Capture goes on in a new stream after the system stopped it; throws
  // when it cannot.
  virtual void resumeScreenAfterSystemStop() = 0;
  // Whether a screen recorder is in the state, its recorded seconds (pauses
  // excluded) and the wall time (seconds since 1970) of its first frame.
  virtual bool hasScreenRecorder() = 0;
  virtual double recordedDuration() = 0;
  virtual std::optional<double> videoStartTimestamp() = 0;
  virtual CompletedFiles completeScreen() = 0;
  // Attaches the main video's live upload to the recorder's current file.
  virtual void attachMainVideoLiveUpload() = 0;

  virtual void prepareEvents() = 0;
  virtual void pauseEvents() = 0;
  virtual void resumeEvents() = 0;
  virtual std::vector<TrackedEventData> captureEvents() = 0;
  virtual void stopEvents() = 0;
  virtual void cancelEvents() = 0;

  virtual void pauseAIInference() = 0;
  virtual void resumeAIInference() = 0;
  virtual std::optional<std::filesystem::path> finishAIInference() = 0;
  virtual void cancelAIInference() = 0;

  virtual void cancelCamera() = 0;

  // An iPhone/iPad recording, when one runs instead of the screen: its
  // capture and the microphone that goes with it.
  virtual bool hasDeviceRecording() = 0;
  virtual void pauseDevice() = 0;
  virtual void resumeDevice() = 0;
  // Removes its observers and aborts its capture.
  virtual void cancelDevice() = 0;
  virtual double deviceRecordedDuration() = 0;
  virtual CompletedFiles completeDevice() = 0;
  virtual void pauseMicrophone() = 0;
  // Throws when the microphone is on and cannot resume.
  virtual void resumeMicrophone() = 0;

  // Whether the display is still connected.
  virtual bool isDisplayOnline(std::uint32_t displayId) = 0;

  // The program's own windows and these window numbers, as windows to leave
  // out of the capture.
  virtual std::vector<std::shared_ptr<CaptureWindow>> resolveExcludedWindows(
      const std::vector<std::uint32_t>& windowNumbers) = 0;
};

// The rest of the program around one recording: the account and the
// workspace hand-off, the temporary folder, the time limit, the local copy
// and the upload cards. Any thread unless noted.
class RecordingServices {
 public:
  struct MediaFiles {
    std::filesystem::path video;
    std::optional<std::filesystem::path> spokenAudio;
    std::optional<std::filesystem::path> microphoneAudio;
  };
  virtual ~RecordingServices() = default;

  virtual std::optional<WorkspaceTargetStore::HandOff> handOff() = 0;
  virtual void clearHandOff() = 0;
  virtual std::optional<std::string> signedInUserId() = 0;

  virtual void writeSessionMarker(const RecordingSessionMarker& marker) = 0;
  virtual void removeRecordingDirectory(const std::string& recordingId) = 0;
  virtual void cleanupTempFiles(const std::string& recordingId) = 0;
  virtual void abortMultipart(MultipartUploadKind kind, const std::string& teamId,
                              const std::string& recordingId,
                              const MultipartUploadHandle& upload) = 0;

  virtual void startTimeLimit() = 0;
  virtual void resetTimeLimitForNewTake() = 0;

  // Keeps a local copy of the recording; whether one exists afterwards.
  virtual bool preserveLocalCopy(const RecordingUploadContext& context, const MediaFiles& files,
                                 const std::optional<std::string>& awaitingDecisionReason) = 0;
  virtual void setAwaitingDecisionReason(const std::optional<std::string>& reason,
                                         const std::string& recordingId) = 0;
  virtual void removeLocalCopy(const std::string& recordingId) = 0;

  // Queues the upload on the upload cards; returns at once.
  virtual void enqueueUpload(std::shared_ptr<RecordingUploadContext> context, MediaFiles files) = 0;
  // Asks on an upload card whether to upload what was captured; waits for
  // the answer (true: upload). Called from a task.
  virtual bool askToUpload(const std::shared_ptr<RecordingUploadContext>& context,
                           const std::filesystem::path& video, const std::string& reason) = 0;
  // Main thread.
  virtual void showTooShortNotice() = 0;
};

}  // namespace quendix
