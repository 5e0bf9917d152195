#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "foundation/DispatchQueue.h"

namespace quendix {

class AudioRecorder;
class CameraRecorder;
class RecordingState;

// Releases what a recording holds in the recording state: recorders, live
// uploads, sleep prevention, temporary files and the capture target.
// Either normally after a completion (the upload handles, events and ids
// stay for the hand-over), or by force after a failure or a discard, when
// every recorder is cancelled first.
//
// Nothing here throws. Normal clean-ups never overlap: one that finds
// another running is skipped with a warning. Forced clean-ups run one at a
// time on the clean-up queue and block their caller, which must not run on
// that queue.
class RecordingResourceManager {
 public:
  // What it reaches of the rest of the program, resolved at each use.
  struct Neighbours {
    std::function<RecordingState&()> state;
    std::function<void()> disableProtections;
    std::function<void()> forceDisableProtections;
    std::function<void(const std::string& recordingId)> cleanupTempFiles;
    std::function<void(AudioRecorder&)> cancelAudioRecorder;
    std::function<void()> cancelAIInferenceRecorder;
    std::function<void(CameraRecorder&)> cancelCameraRecorder;
    std::function<void()> clearLiveRecordingUIFlag;
    // Removes the area scrims, the window highlight, an active area
    // selection and the recording bar. Main thread.
    std::function<void()> removeLiveRecordingControls;
  };

  static constexpr const char* kCleanupQueueLabel = "com.quendix.recording.cleanup";

  explicit RecordingResourceManager(Neighbours neighbours);

  // `cleanupTempFiles` false after a normal completion, true from the
  // forced clean-up. Runs on the caller's thread.
  void cleanupRecordingResources(bool cleanupTempFiles);
  void forceCleanupWithCancellation();
  // Takes the live-recording controls off the screen; runs on the main
  // thread and returns when they are gone.
  void hideLiveRecordingUI();
  bool isCleanupInProgress() const { return cleanupInProgress_.load(); }

 private:
  void forceCleanupWithCancellationLocked();

  Neighbours neighbours_;
  DispatchQueue cleanupQueue_{kCleanupQueueLabel};
  std::atomic<bool> cleanupInProgress_{false};
};

}  // namespace quendix
