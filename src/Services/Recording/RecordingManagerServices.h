#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Services/Recording/Model/RecordingSessionMarker.h"
#include "Services/Recording/ScreenRecordingOperation.h"
#include "account/WorkspaceTargetStore.h"
#include "events/TrackedEventData.h"
#include "foundation/Geometry.h"
#include "upload/records/MultipartUploadKind.h"

namespace quendix {

class CaptureWindow;
class RecordingUploadContext;
struct MultipartUploadHandle;

// What the recording manager asks of its neighbours. Each is a small
// interface whose members do nothing by default, so a neighbour that does
// not exist yet (the countdown card, the recording bar, the launcher) simply
// shows nothing until its subsystem installs the real one.

// The countdown card and its outline. Main thread, except where noted.
class CountdownCard {
 public:
  using Action = std::function<void()>;
  virtual ~CountdownCard() = default;

  // Shows the card over a screen rectangle (global coordinates) or over a
  // whole display, counting down `seconds`; Cancel runs `onCancel`, Start
  // now runs `onSkip`, both on the main thread.
  virtual void showForRect(const Rect& /*rect*/, std::int64_t /*seconds*/, Action /*onCancel*/,
                           Action /*onSkip*/) {}
  virtual void showForDisplay(std::uint32_t /*displayId*/, std::int64_t /*seconds*/,
                              Action /*onCancel*/, Action /*onSkip*/) {}
  // The card stops counting and shows that the recording is starting.
  virtual void showStarting() {}
  virtual void close() {}
  // The card's window number, once its panel is made.
  virtual std::optional<std::uint32_t> panelWindowNumber() { return std::nullopt; }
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
  virtual bool ensureRecordingPermissions() { return true; }
  // Clears the window highlight and closes an open area picker.
  virtual void clearTargetSelection() {}
  // Hides the launcher (keeping its camera preview) and the picking UI.
  virtual void hideAllRecordingOverlays() {}
  // Makes the panel when needed and orders it in, transparent, so that its
  // window exists before capture starts; its window number.
  virtual std::optional<std::uint32_t> warmUpCameraBubble() { return std::nullopt; }
  virtual std::optional<std::uint32_t> warmUpRecordingBar() { return std::nullopt; }
  virtual void hideCameraBubble() {}
  // Takes the area scrims down.
  virtual void removeScrims() {}
  virtual void tearDownRecordingBar() {}
  virtual void setFlag(Flag /*flag*/, bool /*value*/) {}
};

// The launcher side of a start: the update gate, the free space, the
// window to bring forward and the start cue. Main thread unless noted.
class StartServices {
 public:
  virtual ~StartServices() = default;
  // False while an update must be installed first (the updater shows why).
  virtual bool allowsRecording() { return true; }
  // Free bytes of the temporary folder's volume; any thread.
  virtual std::optional<std::int64_t> freeDiskSpace() { return std::nullopt; }
  // Brings the window to the front without moving it; throws when it
  // cannot.
  virtual void focusWindow(const CaptureWindow& /*window*/) {}
  virtual void showSystemAudioSkippedNoticeIfNeeded() {}
  // Plays the start cue from its beginning; its length in seconds, or
  // nothing when there is no player.
  virtual std::optional<double> playStartCue() { return std::nullopt; }
};

// The capture tracks of a screen recording: microphone, system audio,
// screen, events, the AI-inference video and the camera. Called from the
// manager's task, never on the main thread, except where noted.
class RecordingTracks {
 public:
  using CompletedFiles = ScreenRecordingOperation::CompletedFiles;
  virtual ~RecordingTracks() = default;

  virtual void prepareMicrophone() {}
  virtual void armMicrophone() {}
  // Cancels the microphone recorder held by the state and deletes its files.
  virtual void cancelMicrophoneRecorder() {}
  virtual void prepareSystemAudio() {}
  virtual void cancelSystemAudio() {}

  // Main thread.
  virtual void installLiveRecordingUI() {}
  virtual void clearLiveRecordingUIFlag() {}
  // Builds and starts the screen recorder with its companions and live
  // uploads; throws what stopped it.
  virtual void initializeScreenCapture() {}
  virtual void pauseScreen() {}
  virtual void resumeScreen() {}
  virtual void restartScreen() {}
  // Capture goes on in a new stream after the system stopped it; throws
  // when it cannot.
  virtual void resumeScreenAfterSystemStop() {}
  // Whether a screen recorder is in the state, its recorded seconds (pauses
  // excluded) and the wall time (seconds since 1970) of its first frame.
  virtual bool hasScreenRecorder() { return false; }
  virtual double recordedDuration() { return 0; }
  virtual std::optional<double> videoStartTimestamp() { return std::nullopt; }
  virtual CompletedFiles completeScreen() { return {}; }
  // Attaches the main video's live upload to the recorder's current file.
  virtual void attachMainVideoLiveUpload() {}

  virtual void prepareEvents() {}
  virtual void pauseEvents() {}
  virtual void resumeEvents() {}
  virtual std::vector<TrackedEventData> captureEvents() { return {}; }
  virtual void stopEvents() {}
  virtual void cancelEvents() {}

  virtual void pauseAIInference() {}
  virtual void resumeAIInference() {}
  virtual std::optional<std::filesystem::path> finishAIInference() { return std::nullopt; }
  virtual void cancelAIInference() {}

  virtual void cancelCamera() {}

  // An iPhone/iPad recording, when one runs instead of the screen: its
  // capture and the microphone that goes with it.
  virtual bool hasDeviceRecording() { return false; }
  virtual void pauseDevice() {}
  virtual void resumeDevice() {}
  // Removes its observers and aborts its capture.
  virtual void cancelDevice() {}
  virtual double deviceRecordedDuration() { return 0; }
  virtual CompletedFiles completeDevice() { return {}; }
  virtual void pauseMicrophone() {}
  // Throws when the microphone is on and cannot resume.
  virtual void resumeMicrophone() {}

  // Whether the display is still connected.
  virtual bool isDisplayOnline(std::uint32_t /*displayId*/) { return true; }

  // The program's own windows and these window numbers, as windows to leave
  // out of the capture.
  virtual std::vector<std::shared_ptr<CaptureWindow>> resolveExcludedWindows(
      const std::vector<std::uint32_t>& /*windowNumbers*/) {
    return {};
  }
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

  virtual std::optional<WorkspaceTargetStore::HandOff> handOff() { return std::nullopt; }
  virtual void clearHandOff() {}
  virtual std::optional<std::string> signedInUserId() { return std::nullopt; }

  virtual void writeSessionMarker(const RecordingSessionMarker& /*marker*/) {}
  virtual void removeRecordingDirectory(const std::string& /*recordingId*/) {}
  virtual void cleanupTempFiles(const std::string& /*recordingId*/) {}
  virtual void abortMultipart(MultipartUploadKind /*kind*/, const std::string& /*teamId*/,
                              const std::string& /*recordingId*/,
                              const MultipartUploadHandle& /*upload*/) {}

  virtual void startTimeLimit() {}
  virtual void resetTimeLimitForNewTake() {}

  // Keeps a local copy of the recording; whether one exists afterwards.
  virtual bool preserveLocalCopy(const RecordingUploadContext& /*context*/,
                                 const MediaFiles& /*files*/,
                                 const std::optional<std::string>& /*awaitingDecisionReason*/) {
    return false;
  }
  virtual void setAwaitingDecisionReason(const std::optional<std::string>& /*reason*/,
                                         const std::string& /*recordingId*/) {}
  virtual void removeLocalCopy(const std::string& /*recordingId*/) {}

  // Queues the upload on the upload cards; returns at once.
  virtual void enqueueUpload(std::shared_ptr<RecordingUploadContext> /*context*/,
                             MediaFiles /*files*/) {}
  // Asks on an upload card whether to upload what was captured; waits for
  // the answer (true: upload). Called from a task.
  virtual bool askToUpload(const std::shared_ptr<RecordingUploadContext>& /*context*/,
                           const std::filesystem::path& /*video*/, const std::string& /*reason*/) {
    return true;
  }
  // Main thread.
  virtual void showTooShortNotice() {}
};

}  // namespace quendix
