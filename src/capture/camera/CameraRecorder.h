#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/camera/SharedCameraCaptureSession.h"
#include "foundation/DispatchQueue.h"
#include "foundation/DispatchSemaphore.h"
#include "foundation/Subscription.h"
#include "platform/camera/Letterbox.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelBufferPool.h"
#include "platform/video_writer/AssetWriter.h"

namespace quendix {

class CameraRecorder;
class RecordingState;

// Start, stop and failure reports of a camera recorder; every call arrives
// on the main queue.
class CameraRecorderDelegate {
 public:
  virtual ~CameraRecorderDelegate() = default;
  virtual void cameraRecorderDidStartRecording(CameraRecorder& recorder) = 0;
  virtual void cameraRecorderDidStopRecording(CameraRecorder& recorder) = 0;
  // A CameraRecordingError, or an error of the system or the temporary files.
  virtual void cameraRecorderDidFail(CameraRecorder& recorder, std::exception_ptr error) = 0;
};

// Writes the camera picture of a recording into "camera-video.mp4" of the
// recording's temporary folder: H.264 at 1280x720 in a fragmented MPEG-4
// file that the live upload reads while it grows. A picture of another size
// is letterboxed onto the file's, its aspect ratio kept (a 4:3 camera
// between black bars).
//
// Every frame is placed on the companion timeline that the microphone
// track shares, by the host time the camera took it (its stamp): at the time
// elapsed since the companion start, minus the pauses before it. Equal
// times are bumped by 1/600 s so they strictly increase. The file starts at
// 0: a first picture taken within a frame of the start stands there; a
// later one is preceded by the last picture taken before the start, or by
// black when there was none, so it is never moved from the moment it shows.
//
// A pause cuts the span the recording measured (the main video's), however
// late the pause reaches the camera's queue: pictures taken in it are left
// out wherever they arrive, and the pictures after it follow those before.
//
// A camera failure never stops the recording: unplugging and writer
// failures are reported once to the delegate and the file keeps what was
// written.
//
// Threads: writer state lives on the serial queue "CameraRecorderQueue",
// where frames are delivered too. The entry points block their caller for at
// most: start 8 s, resume 2 s, restart 5 s, stop 10 s; none may be called
// from that queue.
class CameraRecorder final : public CameraFrameReceiver,
                             public std::enable_shared_from_this<CameraRecorder> {
 public:
  struct Environment {
    SharedCameraCaptureSession* session = nullptr;
    AssetWriterFactory writerFactory;
    RecordingState* state = nullptr;
    // <recording folder>/<name>.<extension>; throws when it cannot be made.
    std::function<std::filesystem::path(std::string_view name, std::string_view extension,
                                        std::string_view recordingId)>
        createTempFile;
    // The camera's unique id when the camera preference is on.
    std::function<std::optional<std::string>()> selectedCameraSource;
  };

  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;
  static constexpr std::int64_t kAverageBitRate = 2'500'000;
  static constexpr std::int32_t kTimescale = 600;
  static constexpr auto kStartTimeout = std::chrono::seconds(8);
  static constexpr auto kResumeTimeout = std::chrono::seconds(2);
  static constexpr auto kRestartTimeout = std::chrono::seconds(5);
  static constexpr auto kStopTimeout = std::chrono::seconds(10);
  static constexpr const char* kQueueLabel = "CameraRecorderQueue";

  // `recordingId` names the temporary folder. The recorder is enabled when
  // the camera preference is on at this moment; a disabled recorder does
  // nothing (stop returns nothing, the first-frame wait returns true).
  static std::shared_ptr<CameraRecorder> make(std::string recordingId, Environment environment);
  ~CameraRecorder() override;

  void setDelegate(std::weak_ptr<CameraRecorderDelegate> delegate);
  bool isRecordingEnabled() const { return isRecordingEnabled_; }
  const std::string& cameraUniqueId() const { return cameraUniqueId_; }

  // Attaches to the shared session and opens the file; throws what failed
  // (also reported to the delegate).
  void startRecording();
  bool waitForFirstFrame(std::chrono::duration<double> timeout);
  // `pausedAtHostSeconds` and `pausedSeconds`: the recording's measure of
  // the pause; without it the recorder measures its own from these calls.
  void pauseRecording(std::optional<double> pausedAtHostSeconds = std::nullopt);
  void resumeRecording(std::optional<double> pausedSeconds = std::nullopt);
  // A new, empty file for a recording that starts again from zero; the
  // camera stays attached.
  void restartRecording();
  // Finishes the file and releases the camera; the file, or nothing when
  // disabled.
  std::optional<std::filesystem::path> stopRecording();
  // Drops the file and releases the camera; returns at once.
  void cancelRecording();

  void captureOutput(const SampleBuffer& frame) override;

  std::optional<std::filesystem::path> outputURL() const;

 private:
  CameraRecorder(std::string recordingId, Environment environment);
  void observeDisconnection();
  void setupWriter();
  void handleDisconnection();
  void handleWriterFailureIfNeeded(AssetWriter& writer);
  // The frame with its picture on a canvas of the file's size (on queue_).
  std::optional<SampleBuffer> fittedToFile(const SampleBuffer& frame);
  // The pauses' time before a picture taken at `taken` (host seconds), or
  // nothing when it was taken inside one (on queue_).
  std::optional<double> pausedBefore(double taken) const;
  // Starts the file at 0 with what stood until the first picture at
  // `elapsed` (on queue_); whether the first picture goes at `elapsed`.
  bool anchorFirstFrame(double elapsed);
  bool append(const SampleBuffer& picture, MediaTime pts, MediaTime duration);
  void report(std::function<void(CameraRecorderDelegate&, CameraRecorder&)> call);
  std::shared_ptr<DispatchSemaphore> firstFrameSemaphore() const;

  const Environment environment_;
  const std::string directory_;
  const std::shared_ptr<DispatchQueue> queue_;
  bool isRecordingEnabled_ = false;  // fixed at creation
  std::string cameraUniqueId_;       // fixed at creation
  Subscription disconnectObserver_;

  mutable std::mutex mutex_;  // guards the three below
  std::weak_ptr<CameraRecorderDelegate> delegate_;
  std::shared_ptr<DispatchSemaphore> firstFrameSemaphore_;
  double pausedAtHostSeconds_ = 0;  // the pause in effect

  // Tested on the callers' threads, written on queue_ (the pause flag also
  // by pause and resume themselves, which queue the pause's measure).
  std::atomic<bool> isRecording_{false};
  std::atomic<bool> isPaused_{false};
  std::atomic<bool> hasAppendedFirstFrame_{false};

  // On queue_.
  std::shared_ptr<AssetWriter> assetWriter_;
  std::shared_ptr<AssetWriterInput> videoInput_;
  std::optional<std::filesystem::path> outputURL_;
  bool writerSessionStarted_ = false;
  struct Pause {
    double startHostSeconds;
    std::optional<double> seconds;  // set at the resume
  };
  std::vector<Pause> pauses_;  // in order
  bool hasAnchoredFirstFrame_ = false;
  // The last picture taken before the companion start, until the first.
  std::optional<SampleBuffer> beforeStart_;
  MediaTime lastAppendedPTS_;
  bool holdsSharedCapture_ = false;
  bool loggedWriterFailure_ = false;
  bool reportedDisconnection_ = false;
  Letterbox letterbox_;
  PixelBufferPool canvases_{PixelFormat::nv12VideoRange, kWidth, kHeight, 8};
};

}  // namespace quendix
