#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Services/Recording/RecordingManagerServices.h"
#include "Services/Recording/ScreenRecordingOperation.h"

namespace quendix {

class AIInferenceVideoRecorder;
class AudioRecordingOperation;
class CameraRecordingOperation;
class QuendixWindowExclusionHelper;
class RecordingEventManager;
class RecordingManager;
class RecordingState;

// The tracks of a screen recording as the program has them: the screen
// recording operation with its AI-inference recorder, the microphone
// operation, the event manager, the camera and the own-window exclusion.
// Everything passed must outlive the tracks; the optional ones may be null.
class ScreenRecordingTracks final : public RecordingTracks {
 public:
  struct Environment {
    RecordingState& state;
    ScreenRecordingOperation& screen;
    std::shared_ptr<AudioRecordingOperation> microphone;
    RecordingEventManager& events;
    std::shared_ptr<AIInferenceVideoRecorder> aiRecorder;
    std::shared_ptr<CameraRecordingOperation> camera;
    QuendixWindowExclusionHelper* exclusion = nullptr;
    std::function<bool(std::uint32_t displayId)> isDisplayOnline;
    // Makes the recording's system-audio recorder (see
    // SystemAudioRecordingOperation::prepareForCapture); empty when there
    // is no sound server, and the recording has no system audio.
    std::function<void()> prepareSystemAudio;
  };

  explicit ScreenRecordingTracks(Environment environment);

  void prepareMicrophone() override;
  void armMicrophone() override;
  void cancelMicrophoneRecorder() override;
  void prepareSystemAudio() override;
  void cancelSystemAudio() override;
  void installLiveRecordingUI() override;
  void clearLiveRecordingUIFlag() override;
  void initializeScreenCapture() override;
  void pauseScreen() override;
  void resumeScreen() override;
  void restartScreen() override;
  void resumeScreenAfterSystemStop() override;
  bool hasScreenRecorder() override;
  double recordedDuration() override;
  std::optional<double> videoStartTimestamp() override;
  CompletedFiles completeScreen() override;
  void attachMainVideoLiveUpload() override;
  void prepareEvents() override;
  void pauseEvents() override;
  void resumeEvents() override;
  std::vector<TrackedEventData> captureEvents() override;
  void stopEvents() override;
  void cancelEvents() override;
  void pauseAIInference() override;
  void resumeAIInference() override;
  std::optional<std::filesystem::path> finishAIInference() override;
  void cancelAIInference() override;
  void cancelCamera() override;
  bool hasDeviceRecording() override;
  void pauseDevice() override;
  void resumeDevice() override;
  void cancelDevice() override;
  double deviceRecordedDuration() override;
  CompletedFiles completeDevice() override;
  void pauseMicrophone() override;
  void resumeMicrophone() override;
  bool isDisplayOnline(std::uint32_t displayId) override;
  std::vector<std::shared_ptr<CaptureWindow>> resolveExcludedWindows(
      const std::vector<std::uint32_t>& windowNumbers) override;

 private:
  Environment env_;
};

// What the screen side asks of the manager and the microphone, for a
// screen recording operation driven by `manager`: a broken track finishes
// the recording, a stream the system stopped pauses it, a stale recorder is
// force-cleaned; the microphone follows the screen through the microphone
// operation. The camera, system audio, events and on-screen controls are the
// program's to give, in a subclass. `manager` is resolved at each use (the
// manager is made after the screen side it drives); it and `state` must
// outlive the companions. The manager's entries run on tasks of their own.
class RecordingManagerCompanions : public ScreenRecordingCompanions {
 public:
  RecordingManagerCompanions(std::function<RecordingManager&()> manager, RecordingState& state,
                             std::shared_ptr<AudioRecordingOperation> microphone);
  ~RecordingManagerCompanions() override;

  void forceCleanupWithCancellation() override;
  void finishRecording(const RecordingManagerError& interruption) override;
  void handleCaptureStopped(const MediaError& error,
                            std::optional<std::uint32_t> displayId) override;
  void ensureMicrophoneCaptureActive() override;
  void pauseMicrophone(std::optional<double> pausedAtHostSeconds) override;
  void resumeMicrophone(std::optional<double> pausedSeconds) override;
  void restartMicrophone() override;
  bool hasMicrophoneRecorder() override;
  bool microphoneRecordingEnabled() override;
  void prepareMicrophoneForCompletion() override;
  std::optional<MicrophoneFiles> completeMicrophone() override;

  // Waits for the manager entries started so far (tests, shutdown).
  void waitForEntries();

 private:
  void enter(std::function<void()> body);

  std::function<RecordingManager&()> manager_;
  RecordingState& state_;
  std::shared_ptr<AudioRecordingOperation> microphone_;
  struct Entries;
  std::unique_ptr<Entries> entries_;
};

}  // namespace quendix
