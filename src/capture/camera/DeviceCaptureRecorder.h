#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/camera/DeviceModel.h"
#include "foundation/DispatchQueue.h"
#include "foundation/DispatchSemaphore.h"
#include "foundation/Subscription.h"
#include "platform/audio/AudioFileWriter.h"
#include "platform/camera/DeviceCaptureSession.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelBufferPool.h"
#include "platform/video_writer/AssetWriter.h"

namespace quendix {

// Records the screen of one connected iPhone or iPad: its picture into an
// MPEG-4 file ("video.mp4") and, when it delivers sound, its audio into an
// AAC file ("device-audio.m4a") on the same timeline. One recorder serves
// one recording.
//
// The file's picture size (the canvas) is fixed by the first frame; frames
// of another size (the device turned) are letterboxed onto it and each
// change of size is recorded for the service. Paused time is cut out of
// both files. Finishing appends the last picture once more so the video
// lasts until the moment of finishing.
//
// Threads: all state lives on "com.quendix.deviceCapture.samples", where
// samples arrive; the session is started and stopped on
// "com.quendix.deviceCapture.session". `start` and `finish` block their
// caller; `recordedDuration` and `currentStats` read the state
// synchronously; none of these may be called from the sample queue.
// `onInterruption` runs on the main queue, at most once.
class DeviceCaptureRecorder : public std::enable_shared_from_this<DeviceCaptureRecorder> {
 public:
  struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
  };

  struct Stats {
    std::string activeFormat;
    bool hasDeviceAudioPort = false;
    std::optional<Size> firstFrameSize;
    std::optional<Size> canvas;
    std::int64_t framesReceived = 0;
    std::int64_t framesWritten = 0;
    std::int64_t framesDropped = 0;
    std::int64_t framesLetterboxed = 0;
    std::optional<MediaTime> firstFrameHostTime;
    std::optional<MediaTime> lastFrameHostTime;
    std::int64_t audioSamplesReceived = 0;
    std::int64_t audioBuffersWritten = 0;
    std::optional<std::string> audioFormat;
    std::vector<DeviceOrientationChange> orientationChanges;

    // One line for the log.
    std::string description() const;
  };

  struct Output {
    std::filesystem::path videoURL;
    std::optional<std::filesystem::path> deviceAudioURL;  // only when kept
    std::vector<std::string> problems;                    // user-facing notes
    Stats stats;
  };

  struct Environment {
    AssetWriterFactory writerFactory;
    AudioFileWriterFactory* audioFiles = nullptr;
  };

  static constexpr int kMaxCanvasSide = 4096;
  // A final frame is appended only when finishing comes this long after the
  // last picture; closer than that the video already reaches the end.
  static constexpr double kFinalFrameGapSeconds = 0.05;

  static std::shared_ptr<DeviceCaptureRecorder> make(std::unique_ptr<DeviceCaptureSession> device,
                                                     DeviceKind kind,
                                                     std::filesystem::path videoURL,
                                                     std::optional<std::filesystem::path> deviceAudioURL,
                                                     Environment environment);
  ~DeviceCaptureRecorder();

  // Set by the owner before `start`.
  void setOnInterruption(std::function<void(const DeviceCaptureError&)> handler);

  // Configures and starts capture; returns once the first picture is in the
  // file. Throws DeviceCaptureError, or CancellationError when finished or
  // cancelled meanwhile; a failed start cancels the recorder.
  void start(std::chrono::duration<double> firstFrameTimeout);
  void pause();
  void resume();
  double recordedDuration() const;
  Stats currentStats() const;
  // Stops capture and closes both files. Throws DeviceCaptureError.
  Output finish();
  // Stops capture and abandons both files (they stay where they are).
  void cancel();

  DeviceKind kind() const { return kind_; }

  // --- Rules, exposed for their tests.
  static Size canvasFor(double width, double height);
  static std::string fourCharacterText(std::uint32_t code);
  static std::string formatText(const DeviceCaptureFormat& format);

 private:
  struct PendingStart;
  DeviceCaptureRecorder(std::unique_ptr<DeviceCaptureSession> device, DeviceKind kind,
                        std::filesystem::path videoURL,
                        std::optional<std::filesystem::path> deviceAudioURL, Environment environment);

  void configureSession();
  void selectLargestFormat();
  MediaTime clockNow() const;
  void completeStart(std::exception_ptr error);
  void interrupt(const DeviceCaptureError& error);
  void removeObservers();
  // Video (on captureQueue_).
  void handleVideo(const SampleBuffer& sample);
  void setUpVideoWriter(Size firstFrameSize, MediaTime at);
  std::shared_ptr<const PixelBuffer> letterboxed(const PixelBuffer& picture);
  void failWriting(const std::exception_ptr& error);
  void appendFinalFrame();
  // Audio and finishing (on captureQueue_).
  void handleAudio(const SampleBuffer& sample);
  void setUpAudioWriter(const AudioPcmBuffer& format);
  Output finishOnQueue();

  const DeviceKind kind_;
  const std::filesystem::path videoURL_;
  const std::optional<std::filesystem::path> deviceAudioURL_;
  const Environment environment_;
  const std::unique_ptr<DeviceCaptureSession> session_;
  const std::shared_ptr<DispatchQueue> captureQueue_;
  const std::shared_ptr<DispatchQueue> sessionQueue_;

  std::mutex observersMutex_;
  std::function<void(const DeviceCaptureError&)> onInterruption_;  // guarded by observersMutex_
  std::vector<Subscription> notificationTokens_;                    // guarded by observersMutex_

  // On captureQueue_.
  Stats stats_;
  std::shared_ptr<AssetWriter> videoWriter_;
  std::shared_ptr<AssetWriterInput> videoInput_;
  std::shared_ptr<PixelBufferPool> pool_;
  std::unique_ptr<AudioFileWriter> audioWriter_;
  bool audioWriterFailed_ = false;
  bool audioWriterClosedCleanly_ = false;
  std::optional<MediaTime> sessionStartTime_;
  MediaTime lastVideoTime_;
  MediaTime lastAudioEndTime_;
  std::shared_ptr<const PixelBuffer> lastWrittenBuffer_;
  std::optional<Size> lastSourceSize_;
  MediaTime pauseOffset_ = MediaTime::zero();
  std::optional<MediaTime> pausedAt_;
  bool isFinishing_ = false;
  bool didInterrupt_ = false;
  std::shared_ptr<PendingStart> firstFrameContinuation_;
};

}  // namespace quendix
