#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/AudioRecorderDelegate.h"
#include "foundation/Task.h"
#include "recording_session/RecordingManagerError.h"

namespace quendix {

class MicrophoneRecorder;
class RecordingSessionCenter;
class RecordingState;

// The microphone's side of a recording: creates, warms up, arms, pauses,
// resumes and restarts the recording's MicrophoneRecorder (kept in
// `RecordingState::audioRecorder`), proves after every arming that the
// microphone really writes (the first-sample watchdog), and turns every
// microphone failure into one decision of the failure policy.
//
// The policy decides by the moment of the failure: before the recording is
// live it raises `microphoneCaptureDidFail` for the start flow to abort on;
// once live the microphone track is lost (`microphoneLostDuringRecording`,
// the metric "recording.track_lost", a track-lost event) and the recording
// goes on; while completing, or after the recording, nothing the user sees
// changes. Repeated reports in one recording are ignored.
//
// Each watchdog carries a generation; only the newest may log success or
// call the policy, so the arm check after the screen stream started makes
// the arming's own watchdog stale.
//
// Threads: the orchestration calls from the main thread; recorder reports
// arrive on the main queue; each watchdog runs as a task of its own and
// calls the policy from there. The flags of the recording state are atomics.
class AudioRecordingOperation final : public AudioRecorderDelegate,
                                      public std::enable_shared_from_this<AudioRecordingOperation> {
 public:
  struct Environment {
    RecordingState& state;
    RecordingSessionCenter& center;
    // A recorder for the recording id (MicrophoneRecorder::create on the
    // program's audio services).
    std::function<std::shared_ptr<MicrophoneRecorder>(const std::string& recordingId)> makeRecorder;
    // Finishes a live recording with what was captured (the recording
    // manager's interruption path); called from a task.
    std::function<void(const RecordingManagerError&)> finishRecording;
  };

  static std::shared_ptr<AudioRecordingOperation> create(Environment environment);

  // Throws RecordingManagerError (permissionDenied, microphoneCaptureFailed).
  void prepareForCapture();
  void armMicrophoneCapture();
  void ensureMicrophoneCaptureActive();
  // With the recording's pause start and span on the host clock, the
  // microphone cuts that span (see MicrophoneRecorder).
  void pauseRecording(std::optional<double> pausedAtHostSeconds = std::nullopt);
  void resumeRecording(std::optional<double> pausedSeconds = std::nullopt);
  void restartRecording();

  void monitorFirstSampleIfNeeded(const std::shared_ptr<MicrophoneRecorder>& recorder,
                                  bool armIfNeeded);
  bool armRecorderForMonitoring(MicrophoneRecorder& recorder);
  bool isMicrophoneEnabled() const;
  // Any thread; never throws.
  void abortRecordingForMicrophoneFailure(const std::string& reason,
                                          std::exception_ptr underlyingError,
                                          bool presentErrorToUser);

  std::int64_t firstSampleMonitorGeneration() const;
  // Waits for every watchdog started so far (tests, shutdown).
  void waitForMonitors();

  void audioRecorderDidFail(MicrophoneRecorder& recorder, std::exception_ptr error) override;
  void audioRecorderDidStartRecording(MicrophoneRecorder&) override {}
  void audioRecorderDidStopRecording(MicrophoneRecorder&) override {}

 private:
  explicit AudioRecordingOperation(Environment environment);
  std::shared_ptr<MicrophoneRecorder> recorder() const;
  void runWatchdog(const std::shared_ptr<MicrophoneRecorder>& recorder, bool armIfNeeded,
                   std::int64_t generation);
  bool isCurrent(std::int64_t generation) const;
  bool isRecordingLive() const;

  Environment environment_;
  mutable std::mutex firstSampleMonitorLock_;
  std::int64_t firstSampleMonitorGeneration_ = 0;
  std::mutex monitorsMutex_;
  std::vector<Task<>> monitors_;
};

}  // namespace quendix
