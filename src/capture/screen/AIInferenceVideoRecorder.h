#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/Geometry.h"
#include "platform/media/MediaTime.h"
#include "platform/screen_capture/CaptureStream.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "platform/video_writer/AssetWriter.h"
#include "platform/video_writer/AssetWriterInput.h"
#include "platform/video_writer/VideoOutputSettings.h"

namespace quendix {

class TempFileManager;
class UserDefaults;

// The small companion video of a screen recording,
// "ai-inference-video.mp4": the same target at most four times a second,
// sized in points, with the pointer, without sound, on a capture stream made
// from the main video's (or of its own) and a writer of its own. Its failures never end the
// recording: callers go on without it.
//
//   recorder->startCapture(target, recordingId);   // task thread; throws
//   recorder->pause(); recorder->resume();
//   recorder->stopCapture();
//   auto file = recorder->finishWriting();          // nothing: no frame
//
// Threads: the lifecycle (the start generation, the capturing flag and the
// stream) sits behind `lifecycleLock_`; the writer, its input, the file and
// every time on "com.quendix.aiInference.writerQueue"; frames arrive on
// "com.quendix.aiInference.sampleQueue". A start that a later start, stop or
// cancel overtook finds a newer generation and gives up, tearing down the
// stream it started. `startCapture`, `stopCapture` and `finishWriting` wait
// for the stream or the writer: call them from a task thread.
class AIInferenceVideoRecorder final
    : public std::enable_shared_from_this<AIInferenceVideoRecorder> {
 public:
  struct Environment {
    Environment(ScreenCaptureProvider& provider, AssetWriterFactory writers,
                TempFileManager& tempFiles, UserDefaults& settings)
        : provider(provider),
          writers(std::move(writers)),
          tempFiles(tempFiles),
          settings(settings) {}
    ScreenCaptureProvider& provider;
    AssetWriterFactory writers;
    TempFileManager& tempFiles;
    UserDefaults& settings;
  };

  // The target, as the main recorder gets it.
  struct Target {
    std::uint32_t displayId = 0;
    std::shared_ptr<CaptureWindow> window;
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> applications;
    std::optional<std::vector<std::shared_ptr<CaptureWindow>>> excludingWindows;
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> excludingApplications;
    std::optional<Rect> screenFrame;
    std::optional<Rect> windowFrameOverride;
    std::optional<Rect> captureRegion;
    // Host time of the main video's time 0 (its first frame): the companion
    // starts on it, its first frame shown from there. Without it the
    // companion's own first frame is its time 0, unless `awaitsTimeZero`.
    std::optional<double> timeZeroHostSeconds;
    // The main video's capture stream: when given, this video's pictures
    // are made from its grabs instead of a capture of their own (a second
    // grab of the same screen would hold its own shared memory and picture).
    std::shared_ptr<CaptureStream> source;
    // The capture starts before the main video's time 0 is known, which
    // alignToTimeZero tells later; frames wait for it.
    bool awaitsTimeZero = false;
    // Called once the stream runs, before the writer is made: a main capture
    // started after it finds this one taking pictures.
    std::function<void()> capturing;
  };

  static constexpr const char* kFileName = "ai-inference-video";
  static constexpr int kFramesPerSecond = 4;
  // The writer's last picture and one on its way; a stall beyond them is
  // ridden out by the stream's stall budget.
  static constexpr int kQueueDepth = 2;
  // Samples kept while the writer is made: ten seconds of pictures.
  static constexpr int kHeldWhileWriterStarts = 10 * kFramesPerSecond;
  static constexpr std::int32_t kTimescale = 60000;

  static std::shared_ptr<AIInferenceVideoRecorder> make(Environment environment);
  ~AIInferenceVideoRecorder();

  // Nothing when a capture already runs. Throws what the target, the
  // stream or the writer throw.
  void startCapture(const Target& target, const std::string& recordingId);
  // The main video's time 0, for a capture started with `awaitsTimeZero`:
  // the first picture that stands at that moment is written at 0 (the first
  // captured from then on, or the last before it when the screen has not
  // changed since), later ones at their distance from it. Any thread but
  // the writer queue; only the first call counts.
  void alignToTimeZero(double hostSeconds);
  // Any thread but the writer queue. With the recording's pause start and
  // span on the host clock, that span is cut; else the time between the calls.
  void pause(std::optional<double> pausedAtHostSeconds = std::nullopt);
  void resume(std::optional<double> pausedSeconds = std::nullopt);
  // Stops the stream and waits; the writer stays open for finishWriting.
  void stopCapture();
  // The finished file; nothing when no frame was written. Throws
  // ScreenRecordingError when the writer does not complete.
  std::optional<std::filesystem::path> finishWriting();
  // Drops the stream and the writer without waiting.
  void cancel();

  std::optional<std::filesystem::path> outputURL();
  Size outputPixelSize();
  bool isCapturing() const { return isCapturing_; }

  // k bit/s: sqrt(pixels / 1080p) x 1200 kbit/s, between 600 and 2400.
  static std::int64_t averageBitRate(double width, double height);

 private:
  class Intake;
  explicit AIInferenceVideoRecorder(Environment environment);

  std::shared_ptr<AssetWriter> prepareWriter(const std::string& recordingId, Size outputSize);
  void receive(const SampleBuffer& sample);
  void appendSample(const SampleBuffer& sample);
  // Writer queue: decides what stands at time 0; true once the session
  // started.
  bool startAtTimeZero(const SampleBuffer& sample);
  // Writer queue: lets go of the held samples that can no longer be
  // written.
  void trimHeld();
  void writeFrame(const SampleBuffer& sample, MediaTime t, bool first);
  // Writer queue: the earliest time of the next frame, an interval after
  // the last one (or after what stands before a cut).
  MediaTime nextFrameTime() const;
  void teardownSupersededStream(const std::shared_ptr<CaptureStream>& stream,
                                const std::shared_ptr<AssetWriter>& writer);
  // Writer queue.
  void resetWriterState();
  void cancelWriterOnQueue();
  std::string writerState() const;

  const Environment env_;
  const std::shared_ptr<DispatchQueue> sampleQueue_;
  const std::shared_ptr<DispatchQueue> writerQueue_;
  std::shared_ptr<Intake> intake_;

  // Lifecycle.
  mutable std::mutex lifecycleLock_;
  std::int64_t startGeneration_ = 0;
  std::shared_ptr<CaptureStream> stream_;
  std::atomic<bool> isCapturing_{false};
  // Samples are taken from the stream's start until a stop or cancel.
  std::atomic<bool> accepting_{false};
  std::atomic<bool> isPaused_{false};

  // Writer queue.
  std::shared_ptr<AssetWriter> writer_;
  std::shared_ptr<AssetWriterInput> input_;
  std::optional<std::filesystem::path> outputURL_;
  Size outputPixelSize_;
  bool writerSessionStarted_ = false;
  MediaTime firstSamplePTS_;
  MediaTime lastWrittenPTS_;
  MediaTime totalPausedDuration_ = MediaTime::zero();
  // Host time at which the current pause began; the pause is cut on the
  // host clock, as the main video, the audio and the events cut it.
  MediaTime pauseStartHostTime_;
  // Host times of the main video's time 0, and of the end of the last cut
  // pause (frames captured before it arrive late and are left out).
  MediaTime timeZero_;
  MediaTime cutEnd_;
  // Waiting for the main video's time 0 or for the writer: the samples so
  // far (a few at most), and once time 0 is known the last picture
  // captured before it.
  bool awaitsTimeZero_ = false;
  // The stream runs and the writer is still being made: samples are held.
  bool writerPending_ = false;
  MediaTime toldTimeZero_;  // by alignToTimeZero, until a cancel or finish
  // The last time an idle sample vouched the last picture still stood.
  MediaTime unchangedThrough_;
  std::vector<SampleBuffer> heldForTimeZero_;
  std::optional<SampleBuffer> lastBeforeZero_;
  // After a cut, until a frame is written: the frame before it, or a
  // repeat of it that the writer put in before it was paused, stands at
  // most here.
  std::optional<MediaTime> beforeCut_;
  // A picture that came sooner than an interval after the last frame.
  std::optional<SampleBuffer> heldTooSoon_;
  // Resumed, and no picture taken since: idle samples vouch for nothing.
  bool awaitsFreshPicture_ = false;
};

}  // namespace quendix
