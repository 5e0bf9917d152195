#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "capture/screen/PausableRecording.h"
#include "capture/screen/StreamOutput.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Geometry.h"
#include "platform/screen_capture/CaptureStream.h"
#include "platform/screen_capture/CaptureStreamDelegate.h"
#include "platform/screen_capture/ScreenCaptureProvider.h"
#include "platform/video_writer/AssetWriter.h"
#include "recording_session/ViewportDimensions.h"

namespace quendix {

class RecordingState;
class TempFileManager;
class UserDefaults;

// Records the main screen video of one recording: one capture stream on the
// target, its screen samples written through a StreamOutput into an H.264
// MPEG-4 file ("video.mp4", or "video-restarted-<seconds>.mp4" after a
// restart) in the recording's temporary folder.
//
//   auto recorder = ScreenCaptureRecorder::make(env, target);   // task thread
//   recorder->start([](ScreenCaptureRecorder::StartResult r) { ... });
//   recorder->pause(); recorder->resume();
//   recorder->complete([](ScreenCaptureRecorder::CompletionResult r) { ... });
//
// Threads: `make`, `restart`, `resumeAfterSystemStop` and
// `stopCaptureAndDetach` wait for the stream and the writer queue: call them
// from a task thread. `start`, `pause`, `resume`, `complete` and the
// restart are called one at a time by the owner. Every writer call runs on
// `writerQueue` ("ScreenRecorder.AssetWriterQueue"); screen samples arrive
// on "ScreenRecorder.VideoSampleBufferQueue". The two races against a
// time-out (the first frame, the stream stop) are settled once behind a
// lock; the loser does nothing.
class ScreenCaptureRecorder final : public PausableRecording,
                                    public std::enable_shared_from_this<ScreenCaptureRecorder> {
 public:
  // What the recorder uses around it. The recording layer wires the event
  // tracker and the system-audio recorder in; tests leave them empty.
  struct Environment {
    Environment(ScreenCaptureProvider& provider, AssetWriterFactory writers, RecordingState& state,
                TempFileManager& tempFiles, UserDefaults& settings)
        : provider(provider),
          writers(std::move(writers)),
          state(state),
          tempFiles(tempFiles),
          settings(settings) {}

    ScreenCaptureProvider& provider;
    AssetWriterFactory writers;
    RecordingState& state;
    TempFileManager& tempFiles;
    // The settings the stream configuration reads.
    UserDefaults& settings;
    std::function<bool()> isSystemAudioEnabled = [] { return false; };
    // Hands the recording's system audio over once a stream is built (the
    // sound has a capture of its own here); throws when that fails.
    std::function<void()> attachSystemAudio;
    // The event tracker: the first written frame's host time, a resume
    // with the span cut out of the video, and the start of listening after
    // a restart (recorded rectangle, display frame, video start).
    std::function<void(double hostSeconds)> updateVideoStartTimestamp;
    std::function<void(std::optional<double> pausedSeconds)> resumeEvents;
    std::function<void(const Rect&, const Rect&, double)> startEventListening;
    StreamOutput::Environment output;
    // Overridable so that tests need not wait the real spans.
    Clock::Duration firstFrameTimeout = std::chrono::seconds(5);
    double stopTimeoutSeconds = 10;
    // How long `finishWriting` may run before the watchdog logs.
    Clock::Duration finishWritingWatchdog = std::chrono::seconds(10);
  };

  // What to record (the recording state's target).
  struct Target {
    std::uint32_t displayId = 0;
    std::shared_ptr<CaptureWindow> window;
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> applications;
    std::optional<std::vector<std::shared_ptr<CaptureWindow>>> excludingWindows;
    std::optional<std::vector<std::shared_ptr<CaptureApplication>>> excludingApplications;
    std::optional<Rect> screenFrame;
    std::optional<Rect> windowFrameOverride;
    std::optional<Rect> captureRegion;
  };

  // The start time (seconds since 1970) or why the start failed.
  struct StartResult {
    std::optional<double> startTime;
    std::exception_ptr error;
  };
  // The finished file or why it could not be finished.
  struct CompletionResult {
    std::optional<std::filesystem::path> videoURL;
    std::exception_ptr error;
  };
  using StartCompletion = std::function<void(StartResult)>;
  using CompletionHandler = std::function<void(CompletionResult)>;
  using ErrorHandler = std::function<void(std::exception_ptr)>;

  static constexpr const char* kWriterQueueLabel = "ScreenRecorder.AssetWriterQueue";
  static constexpr const char* kSampleQueueLabel = "ScreenRecorder.VideoSampleBufferQueue";

  // Builds the writer (status writing, no session) and the stream (not
  // started). Throws ScreenRecordingError, MediaError or what the stream
  // configuration throws. Task thread.
  static std::shared_ptr<ScreenCaptureRecorder> make(Environment environment, Target target);
  ~ScreenCaptureRecorder() override;

  // Starts the stream and the writer session; `completion` runs exactly
  // once: on the caller's thread for the two immediate failures, on the
  // main queue for the first written frame, a session failure and the
  // first-frame time-out, on the stream's thread for a failed capture start.
  void start(StartCompletion completion);
  // Ends the recording (a pause ends where it began) and hands back the
  // file; returns at once. The completion runs once: on the caller's thread
  // when the writer has already failed or been cancelled, else on the main
  // queue.
  void complete(CompletionHandler completion);
  // Stops the stream, waiting at most max(timeoutSeconds, 1); throws
  // ScreenRecordingError "Timed out waiting for stream capture to stop" or
  // the stream's error. Task thread.
  void stopCaptureAndDetach(double timeoutSeconds);

  void pause() override;
  void resume() override;
  bool isPaused() const override;
  // The recording's one measure of a pause, on the host clock, which every
  // other track cuts too: the start of the pause in effect, and the span of
  // the last pause that ended (nothing when it ended before the first frame
  // or without a start).
  std::optional<double> pauseStartHostSeconds() const;
  std::optional<double> lastPauseSeconds() const;
  // Puts the events' video start on this stream's first written frame when
  // it is known: a frame written before the events began listening would
  // leave them timed from the capture's start.
  void alignEventsToFirstFrame();

  // Told by the stream's delegate; reported upward once per stream.
  void handleStreamStoppedBySystem(const MediaError& error);
  // A new stream into the same file after the system stopped the old one;
  // nothing when it did not. Task thread.
  void resumeAfterSystemStop();
  // Throws the recording away without waiting; deletes nothing itself.
  void cancel();
  // Gives up the current file and records into a new one from zero. Task
  // thread.
  void restart();

  // Seconds recorded, pauses excluded; stands still during a pause.
  double recordedDuration() const;

  void setOnRecordingError(ErrorHandler handler);
  void setOnStreamStopped(std::function<void(const MediaError&)> handler);

  std::filesystem::path videoOutputURL() const;
  std::optional<Rect> recordableSourceRect() const { return recordableSourceRect_; }
  std::shared_ptr<CaptureDisplay> targetDisplay() const { return targetDisplay_; }
  std::optional<ViewportDimensions> viewportDimensions() const { return viewportDimensions_; }
  int displayScaleFactor() const { return displayScaleFactor_; }
  std::optional<double> videoStartTimestamp() const;
  Size encoderTargetSize() const { return encoderTargetSize_; }
  bool streamStoppedBySystem() const;

  // The current components (tests and logs).
  std::shared_ptr<AssetWriter> assetWriter() const;
  std::shared_ptr<StreamOutput> streamOutput() const;
  std::shared_ptr<CaptureStream> stream() const;

 private:
  class StreamStopObserver;
  struct Components {
    std::shared_ptr<AssetWriter> writer;
    std::shared_ptr<AssetWriterInput> input;
    std::shared_ptr<StreamOutput> output;
    std::shared_ptr<CaptureStream> stream;
    std::filesystem::path url;
  };

  explicit ScreenCaptureRecorder(Environment environment);
  void construct(const Target& target);
  Components components() const;
  std::optional<std::string> recordingId() const;
  // A writer with the one input, writing without a session.
  std::pair<std::shared_ptr<AssetWriter>, std::shared_ptr<AssetWriterInput>> makeWriter(
      const std::filesystem::path& url, bool restarted);
  std::shared_ptr<StreamOutput> makeOutput(const std::shared_ptr<AssetWriter>& writer,
                                           const std::shared_ptr<AssetWriterInput>& input,
                                           const char* errorLine);
  std::shared_ptr<CaptureStream> makeStream(const std::shared_ptr<StreamOutput>& output);
  void startSession(const std::shared_ptr<AssetWriter>& writer,
                    const std::shared_ptr<StreamOutput>& output);
  // Completion in its phases: drain the capture, check the writer, end its
  // session, finish writing, check the file.
  void finishCompletion(MediaTime endHostTime, CompletionHandler completion);
  CompletionResult finishFile(const Components& parts, MediaTime endHostTime);
  // Stops the stream and waits for the encoder to take every frame.
  Components drainCapture();
  // The outcome when the writer has already finished or failed, else none.
  std::optional<CompletionResult> checkWriterBeforeFinishing(const Components& parts);
  struct SessionEnd {
    MediaTime at;
    std::exception_ptr error;
  };
  // Ends the session at the last frame written (a trailing copy of it at
  // `endHostTime` when the writer still writes).
  SessionEnd endSession(const Components& parts, MediaTime endHostTime);
  // Waits as long as it takes, saying so after the watchdog.
  void awaitFinishWriting(const Components& parts);
  CompletionResult checkWrittenFile(const Components& parts, MediaTime endTime);
  void endPause(bool completing);

  const Environment env_;
  const std::shared_ptr<DispatchQueue> writerQueue_;
  const std::shared_ptr<DispatchQueue> sampleQueue_;
  std::shared_ptr<StreamStopObserver> streamStopObserver_;

  // Set by construction, constant afterwards.
  std::optional<Rect> recordableSourceRect_;
  std::shared_ptr<CaptureDisplay> targetDisplay_;
  std::optional<ViewportDimensions> viewportDimensions_;
  int displayScaleFactor_ = 1;
  std::optional<Rect> customScreenFrame_;
  Size encoderTargetSize_;
  std::optional<ContentFilter> contentFilter_;
  std::optional<StreamConfiguration> streamConfiguration_;

  // The swapped parts, the pause state and the callbacks.
  mutable std::mutex mutex_;
  Components current_;
  std::optional<double> videoStartTimestamp_;
  bool isPaused_ = false;
  double totalPausedDuration_ = 0;
  std::optional<double> pauseStartTimestamp_;
  // The same pause on the host clock: the one span the video, the audio
  // tracks and the events all cut.
  MediaTime pauseStartHostTime_;
  std::optional<double> lastPauseSeconds_;
  std::optional<double> firstFrameHostSeconds_;  // of the current stream
  ErrorHandler onRecordingError_;
  std::function<void(const MediaError&)> onStreamStopped_;

  mutable std::mutex streamStopLock_;
  bool streamStoppedBySystem_ = false;
};

}  // namespace quendix
