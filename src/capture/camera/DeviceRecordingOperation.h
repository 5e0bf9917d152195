#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/camera/DeviceCaptureDiscovery.h"
#include "capture/camera/DeviceCaptureRecorder.h"
#include "foundation/Json.h"
#include "foundation/Subscription.h"
#include "recording_files/RecordingSessionMarker.h"
#include "recording_session/RecordingSessionCenter.h"

namespace quendix {

class RecordingState;

// What a device recording needs of the program around it. The service
// calls, the microphone, the live upload and the recording manager live
// above this layer; the recording layer wires them in.
struct DeviceRecordingServices {
  struct StartAnswer {
    std::string teamId;  // the effective team
    std::string recordingId;
    std::optional<std::string> captureSource;  // as the service echoed it
  };
  struct MicrophoneTracks {
    std::optional<std::filesystem::path> spoken;
    std::optional<std::filesystem::path> microphone;
  };

  RecordingState* state = nullptr;
  RecordingSessionCenter* center = nullptr;
  DeviceCaptureDiscovery* discovery = nullptr;
  DeviceCaptureSessions* captureSessions = nullptr;
  DeviceCaptureRecorder::Environment recorderEnvironment;
  // Runs a block on the main queue and waits for it (discovery's state
  // lives there).
  std::function<void(const std::function<void()>&)> onMain;

  std::function<std::filesystem::path(std::string_view name, std::string_view extension,
                                      std::string_view recordingId)>
      createTempFile;
  std::function<void(const std::string& recordingId)> cleanupTempFiles;
  std::function<void(const RecordingSessionMarker&)> writeSessionMarker;
  std::function<std::optional<std::string>()> signedInUserId;
  // Empties the upload sets of the recording state and stores the
  // recording's type and type details.
  std::function<void(const std::string& type, const std::string& details)> beginRecordingType;

  // The team of a web-link hand-off, if one names a team; and its clearing.
  std::function<std::optional<std::string>()> handOffTeamId;
  std::function<void()> clearHandOff;
  std::function<std::string()> fetchCurrentTeam;
  std::function<StartAnswer(const std::string& teamId, const std::string& recordingType,
                            const std::string& recordingTypeDetails, const json::Json& extra)>
      startSession;
  // Aborts the recording's multipart uploads and sends the cancel request.
  std::function<void(const std::string& teamId)> cancelStartedRecording;

  // The microphone (its recorder is the one held by the recording state).
  std::function<void()> prepareMicrophone;
  std::function<void()> armMicrophone;
  std::function<bool()> microphoneHeld;
  std::function<bool()> microphoneEnabled;
  std::function<void()> microphonePrepareForCompletion;
  std::function<std::optional<MicrophoneTracks>()> microphoneComplete;
  std::function<void()> cancelMicrophone;  // deletes its files, drops the recorder

  // Starts the live upload of the device video when the start answer
  // carried a main-video upload; false when there was none.
  std::function<bool(const std::filesystem::path& video)> startMainVideoLiveUpload;
  std::function<void()> cancelMainVideoLiveUpload;
  std::function<void()> enableProtections;
  std::function<void()> disableProtections;
  std::function<void()> startTimeLimit;
  // Finishes and keeps the running recording after an interruption.
  std::function<void(const DeviceCaptureError&)> finishRecording;
  // Calls the handler on the main queue when the computer is about to sleep
  // (the suspend waits while the recording is finished).
  std::function<Subscription(std::function<void()>)> observeSleep;

  // The names of the members a program must give that are unset.
  std::vector<std::string> missing() const;
};

// One running iPhone/iPad recording, held by the recording state.
class DeviceRecordingSession : public std::enable_shared_from_this<DeviceRecordingSession> {
 public:
  struct Result {
    std::filesystem::path videoURL;
    std::optional<std::filesystem::path> spokenAudioURL;
    std::optional<std::filesystem::path> microphoneAudioURL;
    std::vector<std::string> problems;
  };

  DeviceRecordingSession(DeviceCaptureDevice device,
                         std::shared_ptr<DeviceCaptureRecorder> recorder,
                         std::shared_ptr<DeviceRecordingServices> services);
  ~DeviceRecordingSession();

  const DeviceCaptureDevice& device() const { return device_; }
  const std::shared_ptr<DeviceCaptureRecorder>& recorder() const { return recorder_; }

  // Interruptions and sleep finish the recording with what was captured.
  void beginObserving();
  void endObserving();
  // Stops the recorder and the microphone and records the device details
  // for the complete request. Throws the recorder's error.
  Result complete();

 private:
  const DeviceCaptureDevice device_;
  const std::shared_ptr<DeviceCaptureRecorder> recorder_;
  const std::shared_ptr<DeviceRecordingServices> services_;
  Subscription sleepObserver_;
};

// Starts an iPhone/iPad recording: opens the recording session, checks
// camera access, finds the device, files the recording with the service
// under the device contract, refuses to go on unless the service confirms
// the capture source, arms the microphone, starts the recorder and waits for
// its first picture, starts the live upload and moves the session to
// recording. Any failure undoes everything it did, including the recording
// already filed with the service.
namespace device_recording_operation {

inline constexpr auto kFirstFrameTimeout = std::chrono::seconds(10);

// Blocks until the recording runs. Throws DeviceCaptureError,
// RecordingManagerError, CancellationError or an error of a service.
std::shared_ptr<DeviceRecordingSession> startRecording(
    const std::string& deviceId, const std::shared_ptr<DeviceRecordingServices>& services);

}  // namespace device_recording_operation
}  // namespace quendix
