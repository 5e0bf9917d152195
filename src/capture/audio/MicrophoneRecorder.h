#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "capture/audio/AudioCaptureServices.h"
#include "capture/audio/AudioDeviceManager.h"
#include "capture/audio/AudioFileManager.h"
#include "capture/audio/AudioRecorderDelegate.h"
#include "capture/audio/AudioRecordingState.h"
#include "capture/audio/AudioRecordingStateManager.h"
#include "capture/audio/AudioRecordingURLs.h"
#include "capture/audio/AudioUnitConfigurator.h"
#include "capture/audio/MicrophoneTimeline.h"
#include "foundation/DispatchQueue.h"
#include "foundation/DispatchSemaphore.h"
#include "platform/audio/AudioInputSlice.h"
#include "recording_session/AudioRecorder.h"

namespace quendix {

// The peak of the last slice written while armed, 0 to 1; the recording bar
// reads it on its level timer.
extern std::atomic<float> microphonePeakLevel;

// Records the microphone chosen in "SelectedMicrophoneSource" for one
// recording into the two AAC companion tracks ("audio-spoken.m4a" and
// "audio-microphone.m4a", "audio-restarted-..." after a restart).
//
// Capture starts in two steps: `warmUp` configures and starts the input
// unit and opens the files, but slices are rendered and dropped; `armAndWait`
// then switches the capture callback to writing, and `waitForFirstSample`
// proves that it does. The first armed slice of a file set anchors the
// recording's companion time line when no other track has; the track's zero
// is that start, and every slice lies where its capture time puts it
// against it (MicrophoneTimeline), so `microphone_offset_ms` holds for the
// whole track.
//
//   auto recorder = MicrophoneRecorder::create(recordingId, services);
//   recorder->setDelegate(operation);
//   recorder->prepareForRecording();
//   recorder->warmUp(5);
//   recorder->armAndWait(2);
//   recorder->waitForFirstSample(5);
//   ...
//   recorder->prepareForCompletion();
//   auto tracks = recorder->complete();
//
// Completion hands over only tracks whose files were closed: when the normal
// path fails or times out it salvages the closed, non-empty files, never a
// file the encoder may still be writing. A restart forgets the files from
// before it. A posted step whose caller timed out changes no state when it
// runs late: the caller has already decided the outcome.
//
// A recorder whose setting names no microphone is disabled: every operation
// returns at once (arm and first-sample wait give true, `complete` nothing).
//
// Threads: the public operations from any thread but the recorder's queue
// "AudioRecorderQueue", which runs every step that touches the unit and the
// files; all but `cancel` and `handleDeviceDisconnection` block their caller
// with a time-out measured on `Clock::current()`. The capture callback runs
// on the unit's capture thread and shares only atomics with the rest. The
// delegate hears of everything on the main queue.
class MicrophoneRecorder final : public AudioRecorder,
                                 public AudioDeviceManagerDelegate,
                                 public std::enable_shared_from_this<MicrophoneRecorder> {
 public:
  static constexpr std::string_view kQueueLabel = "AudioRecorderQueue";
  // The largest slice the callback takes, and its buffer.
  static constexpr std::uint32_t kMaxSliceFrames = 4096;
  static constexpr std::size_t kMaxSliceBytes = 65'536;
  // Capture failures in a row that are reported (once per recorder).
  static constexpr std::int64_t kCaptureFailureReportThreshold = 50;
  // Status codes of the capture callback.
  static constexpr AudioStatus kUninitialized = -10867;
  static constexpr AudioStatus kInvalidSlice = -10878;
  static constexpr AudioStatus kAllocationFailed = -108;

  // Reads the setting and, when a microphone is chosen, resolves it once the
  // permission is known (at once when it is; else on the main queue).
  static std::shared_ptr<MicrophoneRecorder> create(std::string directory,
                                                    AudioCaptureServices services);
  ~MicrophoneRecorder() override;
  MicrophoneRecorder(const MicrophoneRecorder&) = delete;
  MicrophoneRecorder& operator=(const MicrophoneRecorder&) = delete;

  bool isRecordingEnabled() const override { return isRecordingEnabled_; }
  const std::string& microphoneUniqueId() const { return microphoneUniqueId_; }
  void setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate);

  // Throws recordingNotStarted after 5 s, else what the step met.
  void prepareForRecording();
  // Waits only when `timeoutSeconds` is above 0.
  void warmUp(double timeoutSeconds);
  bool armAndWait(double timeoutSeconds);
  bool waitForFirstSample(double timeoutSeconds);
  // `pausedAtHostSeconds`: the recording's pause start, and `pausedSeconds`
  // the span it cuts; with both the track cuts that span (MicrophoneTimeline),
  // else what the input unit missed while stopped.
  void pause(std::optional<double> pausedAtHostSeconds = std::nullopt);
  void resume(std::optional<double> pausedSeconds = std::nullopt);
  void restart();
  void prepareForCompletion();
  std::optional<AudioRecordingURLs> complete();
  void cancel();
  // From the device manager; posts the tear-down and returns.
  void handleDeviceDisconnection() override;

  AudioRecordingState state() const { return stateManager_.currentState(); }
  AudioRecordingStateManager& stateManager() { return stateManager_; }
  bool isArmed() const { return isArmed_.load(); }
  bool hasWrittenFirstSample() const { return hasWrittenFirstSample_.load(); }
  double currentSampleTime() const { return currentSampleTime_.load(); }
  std::int64_t consecutiveCaptureFailures() const { return consecutiveCaptureFailures_.load(); }
  // When a loss of the device should be followed by a reconnection.
  void setRecoverFromDeviceDisconnection(bool recover) { recoverFromDeviceDisconnection_ = recover; }
  const AudioDeviceManager& deviceManager() const { return *deviceManager_; }

  static bool validateRecordingFormat(const AudioStreamFormat& format);
  // The time allowed to drain the encoders after the unit ran for
  // `elapsedSeconds`: 10 s plus 1 s per 3 minutes, at most 30 s.
  static double completionTimeout(double elapsedSeconds);
  // The capture callback's body for one slice (capture thread only).
  AudioStatus renderInputCallback(const AudioInputSlice& slice);

 private:
  struct Step;

  MicrophoneRecorder(std::string directory, AudioCaptureServices services);
  void initialize();
  void permissionStep(bool granted);

  // Posts `body` to the queue; waits up to `timeout` when it is set.
  // Returns the step, its `finished` flag telling whether it ran in time.
  std::shared_ptr<Step> post(std::function<void(MicrophoneRecorder&, Step&)> body,
                             std::exception_ptr whenGone);
  bool wait(Step& step, double timeoutSeconds);
  // Runs `write` unless the caller of `step` has given up on it.
  static bool commit(Step& step, const std::function<void()>& write);
  // The caller gives up on `step`, then runs `write` in its place.
  static void abandon(Step& step, const std::function<void()>& write);

  void performCaptureStart(Step& step);
  // The restart's work; `step` is null on the reconnection path. Throws what
  // failed after setting the error state.
  void performRestart(Step* step, bool forgetEarlierFiles);
  void allocateRenderBuffer(const AudioStreamFormat& format);
  void disposeCaptureResources();
  void tearDown();
  void tryToReconnectDevice();
  // The capture path's own steps (capture thread).
  void recordCaptureFailure(AudioStatus status, const char* context);
  void logPlacement(const MicrophoneTimeline::Plan& plan, double rate);
  AudioStatus writeSilence(std::int64_t frames, const AudioStreamFormat& format);
  AudioRecordingURLs salvageCompanionURLs(const AudioRecordingURLs& urls);
  // The files as tracks, once closed; what completion may hand over.
  std::optional<AudioRecordingURLs> closedCompanionURLs() const;
  void publishClosedFiles();
  void forgetClosedFiles();
  double elapsedSinceWarmUp() const;
  void failState(std::exception_ptr error);
  void report(std::exception_ptr error);
  void reportStopped();
  void callDelegate(const std::function<void(AudioRecorderDelegate&, MicrophoneRecorder&)>& call,
                    bool strong);
  std::string stateText() const { return stateManager_.stateDescription(); }

  AudioCaptureServices services_;
  bool isRecordingEnabled_ = false;
  std::string microphoneUniqueId_;
  const std::string directory_;
  DispatchQueue queue_;
  std::atomic<double> currentSampleTime_{0};
  std::atomic<bool> recoverFromDeviceDisconnection_{false};
  std::unique_ptr<std::byte[]> renderBuffer_;
  std::size_t renderBufferCapacity_ = 0;
  std::atomic<bool> hasWrittenFirstSample_{false};
  std::atomic<std::shared_ptr<DispatchSemaphore>> firstSampleSemaphore_;
  std::atomic<bool> isArmed_{false};
  std::atomic<double> warmUpStartTime_{0};
  std::atomic<bool> hasBegunTrack_{false};
  std::atomic<std::int64_t> consecutiveCaptureFailures_{0};
  std::atomic<double> lastCaptureErrorLogTime_{0};
  std::atomic<bool> hasReportedCaptureFailure_{false};
  std::atomic<bool> filesOpen_{false};  // written on the queue
  std::unique_ptr<AudioDeviceManager> deviceManager_;
  AudioFileManager fileManager_;
  AudioUnitConfigurator unitConfigurator_;
  AudioRecordingStateManager stateManager_;
  mutable std::mutex delegateMutex_;
  std::weak_ptr<AudioRecorderDelegate> delegate_;
  MicrophoneTimeline timeline_;
  mutable std::mutex closedFilesMutex_;
  std::optional<AudioRecordingURLs> closedFiles_;
};

}  // namespace quendix
