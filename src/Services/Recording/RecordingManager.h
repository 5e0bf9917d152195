#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "Services/Recording/RecordingAPIManager.h"
#include "Services/Recording/RecordingErrorHandler.h"
#include "Services/Recording/RecordingFailureReport.h"
#include "Services/Recording/RecordingManagerServices.h"
#include "Services/Recording/RecordingPreparation.h"
#include "events/normalization/MaskingRandom.h"
#include "foundation/Geometry.h"
#include "foundation/Task.h"
#include "recording_session/RecordingSession.h"

namespace quendix {

class CaptureApplication;
class CaptureWindow;
class RecordingPreferences;
class RecordingResourceManager;
class RecordingSessionCenter;
class RecordingState;
class RecordingUploadContext;

// The orchestrator of a screen recording. Everything that acts on a
// recording goes through it:
//
//   operation                      called by
//   startRecording                 the launcher's start for a display, window or area
//   cancelRecording                the recording bar's confirmed Delete
//   discardLiveRecording           cancelRecording; completeRecording when too short
//   pauseRecording                 the bar's pause button, the pause hot key
//   resumeRecording                the same when paused; the bar's capture row
//   resumeAfterInterruption        resumeRecording after the system stopped capture
//   handleLiveRecordingError       failures of pause, resume and restart
//   restartRecording               the bar's confirmed Restart
//   completeRecording              the bar's stop, the stop hot key, quit, the time limit
//   finishRecording                completeRecording; a broken track (writer, microphone)
//   handleCaptureStopped           the screen side when the system stopped the stream
//   reportRecordingFailure         the completion's failure paths; the upload cards
//   discardFinishedRecording       the completion when the user discards
//
// The countdown card's Cancel and Start now reach `preparation()`.
//
// It holds no capture code and keeps no per-recording field: the attempt is
// the session centre's current session, what it collects lives in the
// recording state. One recording at a time comes from the session centre;
// restart and delete claim the session; every phase change goes through
// the session, which refuses what its table does not allow. The manager has
// no lock of its own.
//
// Threads: every operation blocks its caller, which must be a task thread
// (never the main thread, which must keep running: the steps on screen hop
// to it). None throws: failures are logged, shown through the error
// handler or turned into a session change.
class RecordingManager {
 public:
  struct Environment {
    RecordingState& state;
    RecordingSessionCenter& sessions;
    RecordingAPIManager apiManager;
    RecordingErrorHandler errorHandler;
    RecordingResourceManager& resources;
    RecordingFailureReport failureReport;
    const RecordingPreferences& preferences;
    RecordingTracks& tracks;
    RecordingServices& services;
    CountdownCard& countdown;
    RecordingControls& controls;
    StartServices& start;
    // Which typed characters the captured events mask.
    MaskingRandom& masking;
  };

  // The members of the environment that the program's later subsystems
  // provide, gathered before the program makes its manager.
  struct Neighbours {
    RecordingTracks* tracks = nullptr;
    RecordingServices* services = nullptr;
    CountdownCard* countdown = nullptr;
    RecordingControls* controls = nullptr;
    StartServices* start = nullptr;

    // The names of the members left unset: a program gives every one.
    std::vector<std::string> missing() const;
  };

  // What the launcher records.
  struct StartParameters {
    std::uint32_t displayId = 0;
    std::shared_ptr<CaptureWindow> window;
    std::optional<std::vector<std::shared_ptr<CaptureWindow>>> excludingWindows;
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> applications;
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> excludingApplications;
    std::optional<Rect> screenFrame;
    // "display", "application" or "area", and the details sent with it.
    std::string recordingTypeString;
    std::string recordingTypeDetails;
    std::optional<Rect> windowFrameOverride;
    std::optional<Rect> captureRegion;
  };

  // How long a recording must be to be kept.
  static constexpr double kMinimumDurationSeconds = 2.5;
  // The least free space a recording starts with.
  static constexpr std::int64_t kMinimumFreeBytes = 1'000'000'000;

  explicit RecordingManager(Environment environment);

  RecordingPreparation& preparation() { return preparation_; }

  void startRecording(const StartParameters& parameters);
  void cancelRecording();
  void discardLiveRecording(const std::shared_ptr<RecordingSession>& session);
  void pauseRecording();
  void resumeRecording();
  void resumeTracks();
  void resumeAfterInterruption();
  // Any thread; returns at once.
  void handleLiveRecordingError(std::exception_ptr error);
  void restartRecording();
  void completeRecording();
  void finishRecording(std::exception_ptr interruption);
  void handleCaptureStopped(std::exception_ptr error, std::optional<std::uint32_t> displayId);
  // Returns at once; the report is sent on a task of its own (returned for
  // tests).
  Task<> reportRecordingFailure(std::exception_ptr error, const std::string& phase,
                                const std::optional<std::string>& teamId,
                                const std::optional<std::string>& recordingId,
                                std::optional<std::chrono::system_clock::time_point> startedAt);
  void discardFinishedRecording(RecordingUploadContext& context, bool keptLocalCopy);

  // The sentence the upload card shows for an interruption.
  static std::string earlyStopReason(std::exception_ptr error);

  // Force-cleans a stale recording (the screen side, before it builds a new
  // recorder).
  void forceCleanupWithCancellation();

  // Waits for the tasks the manager started and does not wait for itself
  // (finishes after a live error, upload hand-overs); tests, shutdown.
  void waitForBackgroundWork();

 private:
  struct StartAnswer {
    std::string teamId;
    std::string recordingId;
  };

  // The start in its phases: preflight, the target and the countdown card,
  // the countdown beside the service's start request, its answer, the
  // tracks armed, the screen capture, live. A phase that fails throws.
  void runStart(const std::shared_ptr<RecordingSession>& session, const StartParameters& p);
  // False when the program does not allow a recording now; throws for
  // missing permissions or disk space.
  bool preflight();
  void prepareTarget(const StartParameters& p);
  void presentCountdown(const StartParameters& p);
  // The reason the recorded window could not be brought to the front, if
  // it could not.
  std::optional<std::string> focusTargetWindow(const StartParameters& p);
  // False when the countdown was cancelled or the start abandoned during it
  // (both undone).
  bool countDown(const std::shared_ptr<RecordingSession>& session,
                 const Task<StartAnswer>& request);
  StartAnswer awaitServiceAnswer(const StartParameters& p, const Task<StartAnswer>& request);
  void adoptAnswer(const std::shared_ptr<RecordingSession>& session, const StartAnswer& answer);
  // Prepares and arms the tracks; a microphone that fails on the way fails
  // the start.
  void armTracks();
  void excludeOwnWindows();
  void playStartCue();
  void startScreenCapture();
  Task<StartAnswer> beginStartRequest(const StartParameters& p);
  // Cancels the request and undoes the recording it opened, if it did.
  void withdrawStartRequest(const Task<StartAnswer>& request);
  void showPreparationOverlay(const StartParameters& p);
  void checkMicrophone(const char* logText, const char* detail);
  bool startWasAbandoned(const std::shared_ptr<RecordingSession>& session) const;
  // When the start was abandoned, undoes it (withdrawing the request still
  // `unanswered`, if any) and returns true.
  bool endIfAbandoned(const std::shared_ptr<RecordingSession>& session,
                      const std::optional<StartAnswer>& answer,
                      const Task<StartAnswer>* unanswered = nullptr);
  void abandonStart(const std::optional<StartAnswer>& answer);
  void failStart(std::exception_ptr error, const std::optional<StartAnswer>& answer,
                 std::source_location where);
  void goLive(const std::shared_ptr<RecordingSession>& session, const StartAnswer& answer);
  double clockStart();

  // The completion in its phases: begin, the microphone's lead, the target's
  // marks cleared, the events and the companion video collected, the tracks
  // completed, the live recording taken down, the files kept and handed to
  // the upload.
  void beginFinishing(std::exception_ptr interruption);
  std::optional<double> microphoneLead();
  void clearTargetMarks();
  void collectEventsAndCompanion();
  // False when the events could not be had (the recording goes on without).
  bool captureEvents();
  void finishCompanionVideo();
  struct CompletedTracks {
    std::optional<RecordingTracks::CompletedFiles> files;
    std::exception_ptr error;
  };
  CompletedTracks completeTracks();
  void takeDownLiveRecording();
  void keepRecording(const std::shared_ptr<RecordingSession>& session,
                     const RecordingTracks::CompletedFiles& completed,
                     std::exception_ptr interruption, std::optional<double> microphoneOffset);
  void reportEarlyStop(const RecordingUploadContext& context, const std::string& reason,
                       std::exception_ptr interruption);
  // Asks whether to upload a recording that stopped early; false when the
  // user discards it (then it is gone).
  bool confirmUpload(const std::shared_ptr<RecordingSession>& session,
                     const std::shared_ptr<RecordingUploadContext>& context,
                     const std::filesystem::path& video, const std::string& reason,
                     bool keptLocalCopy);

  void stopLiveUploads();
  void failWithNothingToKeep(const std::shared_ptr<RecordingSession>& session, bool wroteVideo,
                             std::exception_ptr error);
  void logInitialSystemState();
  void logFinalErrorState(std::exception_ptr error);
  void logCompletionDiagnostics(std::exception_ptr error);
  void setFlag(RecordingControls::Flag flag, bool value);
  std::string lifecycleWord() const;
  std::optional<std::string> recordingId() const;
  void startBackground(std::function<void()> body);

  Environment env_;
  RecordingPreparation preparation_;
  struct Background;
  std::shared_ptr<Background> background_;
};

}  // namespace quendix
