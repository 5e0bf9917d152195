#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "capture/screen/StreamTimeLine.h"
#include "capture/screen/SystemAudioSampleReceiver.h"
#include "foundation/DispatchQueue.h"
#include "foundation/DispatchSemaphore.h"
#include "platform/media/MediaError.h"
#include "platform/screen_capture/CaptureStreamOutput.h"
#include "platform/video_writer/AssetWriterInput.h"
#include "platform/video_writer/AssetWriterStatus.h"

namespace quendix {

// The output of the main screen-capture stream: moves screen samples onto
// the recorder's writer queue and appends them to the H.264 input on a time
// line of its own (zero at the first written frame, pauses cut out), with a
// bounded backlog, retried readiness waits, time-stamp repair, a trailing
// frame at the end, drain statistics and a JPEG thumbnail of the first
// frame. One per writer; a restart makes a new one.
//
// Queues:
//  - `stream(...)` runs on the capture stream's sample-handler queues. For a
//    screen sample it only takes `backlogLock_` once and posts to the writer
//    queue; an audio sample goes straight to the system-audio receiver.
//  - All frame state lives on `writerQueue` (the recorder's
//    "ScreenRecorder.AssetWriterQueue"). Operations marked *writer queue*
//    must be called there; those marked *any thread* hop there themselves
//    (inline when already on it, so they are safe from the writer queue).
//  - `waitUntilDrained` blocks the calling task thread, never the writer
//    queue, which must keep running to finish the pending frames.
//
// Time: pause, resume and host times are read from `Clock::current()` on
// the caller's thread; readiness retries are scheduled on the same clock.
//
// The recorder's completion calls, in order: prepareForCompletion,
// markNoMoreBuffersExpected, waitUntilDrained(5), then on the writer queue
// appendTrailingFrame before it ends the writer session.
class StreamOutput final : public CaptureStreamOutput,
                           public std::enable_shared_from_this<StreamOutput> {
 public:
  // What the output reads and writes outside itself. The recording layer
  // fills it from the recording state and the preferences; the defaults are
  // those of a recording with nothing else around it.
  struct Environment {
    // The recording state's "preparation overlay dismissed" flag (frames
    // before it show the countdown and are not recorded).
    std::function<bool()> preparationOverlayDismissed = [] { return true; };
    // Keeps the first frame's JPEG as the recording's thumbnail.
    std::function<void(std::vector<std::uint8_t>)> storeThumbnail;
    // Status and error of the current recorder's writer, for the log of an
    // append failure; absent = status unknown (0) and no error.
    std::function<std::pair<AssetWriterStatus, std::optional<MediaError>>()> currentWriterState;
    // The feature flag "recording.nonBlockingCaptureV1" (on when unset).
    std::function<bool()> isNonBlockingCaptureEnabled = [] { return true; };
    // Admitted frames discarded after the overlay is gone, while the
    // compositor settles. None is needed here.
    int startupCompositorSettleFrames = 0;
  };

  using CompletionHandler = std::function<void(double startTime)>;
  using FirstFrameHandler = std::function<void(double hostSeconds)>;
  using OutputErrorHandler = std::function<void(const MediaError& error)>;

  // At most this many screen samples wait for the writer queue.
  static constexpr int kMaxQueuedSamples = 6;
  // At most this many frames wait for the encoder (flag on).
  static constexpr int kMaxPendingBuffers = 180;
  // Readiness is asked again every 5 ms, at most 40 times (200 ms) per frame.
  static constexpr auto kReadinessRetryInterval = std::chrono::milliseconds(5);
  static constexpr int kMaxReadinessRetries = 40;
  // Metrics every 300 written frames.
  static constexpr std::int64_t kMetricsEveryFrames = 300;
  static constexpr int kThumbnailWidth = 1000;
  static constexpr double kThumbnailQuality = 0.8;
  static constexpr std::int32_t kOutputTimescale = StreamTimeLine::kTimescale;

  static std::shared_ptr<StreamOutput> make(std::shared_ptr<AssetWriterInput> videoInput,
                                            std::shared_ptr<DispatchQueue> writerQueue,
                                            Environment environment);
  static std::shared_ptr<StreamOutput> make(std::shared_ptr<AssetWriterInput> videoInput,
                                            std::shared_ptr<DispatchQueue> writerQueue) {
    return make(std::move(videoInput), std::move(writerQueue), Environment());
  }
  ~StreamOutput() override;

  // --- Set by the recorder before the stream starts.
  void setExactStartTime(std::optional<double> secondsSince1970);
  std::optional<double> exactStartTime() const;
  void setOnFirstFrameProcessed(FirstFrameHandler handler);
  void setOnOutputError(OutputErrorHandler handler);
  void setSystemAudioRecorder(std::weak_ptr<SystemAudioSampleReceiver> receiver);

  // Capture stream callback; see the class comment.
  void stream(CaptureStream& stream, const SampleBuffer& sample, StreamOutputType type) override;

  // --- Writer queue.
  bool shouldAdmitFrame();
  void processScreenSampleBuffer(const SampleBuffer& sample);
  // Repeats the last frame up to `endHostTime`; the new end time, or nothing.
  std::optional<MediaTime> appendTrailingFrame(MediaTime endHostTime);
  void setSessionStarted(bool started);
  bool sessionStarted() const;
  // Takes out the first sync frame kept before the session started.
  std::optional<SampleBuffer> takeBufferedFirstSample();
  // Once the session started: writes that frame (when admitted) and the
  // samples that came behind it meanwhile. On a busy machine the session
  // starts frames after the first picture, and those frames belong to the
  // recording.
  void writeBufferedSamples();

  // --- Any thread.
  void setCompletionHandler(CompletionHandler handler);
  // True when a handler was still set (no frame has been written yet).
  bool clearCompletionHandler();
  // `at`: when the recording paused or resumed on the host clock (now when
  // invalid); `pauseDuration` the span it cuts.
  void pauseCapturing(MediaTime at = MediaTime::invalid());
  void resumeCapturing(double pauseDuration, MediaTime at = MediaTime::invalid());
  MediaTime currentPauseStartHostTime();
  void prepareForCompletion();
  void markNoMoreBuffersExpected();
  // Blocks the calling (task) thread until every accepted frame is finished
  // after markNoMoreBuffersExpected, or `timeoutSeconds` passed (false).
  // Precondition: not on the writer queue.
  bool waitUntilDrained(double timeoutSeconds);

  // A copy of `sample` presented at `pts`; nothing for an invalid sample or
  // a negative or invalid time.
  static std::optional<SampleBuffer> adjustTiming(const SampleBuffer& sample, MediaTime pts);

  // Counters and times, read on the writer queue (tests and the recorder's
  // logs).
  struct Snapshot {
    std::int64_t totalFramesWritten = 0;
    int droppedFrameCount = 0;
    int idleOrIncompleteFrames = 0;
    int pendingBuffers = 0;
    int maxPendingBuffersObserved = 0;
    double totalBackpressureWaitMs = 0;
    double maxBackpressureWaitMs = 0;
    int upstreamDrops = 0;
    // Frames the capture could not make while recording (a stall, no free
    // picture); with the drops, the recording's lost frames.
    std::int64_t captureMissed = 0;
    MediaTime timeAdjustment;
    MediaTime lastWrittenPTS;
    MediaTime lastSampleTimestamp;
    MediaTime firstSampleTime;
    bool isFirstFrameWritten = false;
    bool isPaused = false;
    bool hasCapturedThumbnail = false;
  };
  Snapshot snapshot();

 private:
  // Tests hand screen samples straight to the writer-queue step.
  friend class StreamOutputTestPeer;

  StreamOutput(std::shared_ptr<AssetWriterInput> videoInput,
               std::shared_ptr<DispatchQueue> writerQueue, Environment environment);

  // --- Writer queue, called by the output itself.
  void handleScreenSample(const SampleBuffer& sample);
  void appendFrame(const SampleBuffer& buffer, MediaTime pts);
  void captureThumbnail(const SampleBuffer& sample);
  void completeStartIfNeeded();
  void maybeLogFrameMetrics();
  void markUnchanged(MediaTime hostTime);
  std::int64_t lostFrames();
  void finishFrame();
  void appendWaitingFrames();
  // The writer was cancelled, failed or finished: nothing more reaches it.
  bool writerGaveUp() const;
  void writeFrame(const SampleBuffer& buffer, MediaTime pts, double waitedMs);
  void reportAppendFailure(MediaTime pts);
  void pauseCapturingOnWriterQueue(MediaTime hostTime);
  void resumeCapturingOnWriterQueue(double pauseDuration, MediaTime hostTime);
  void prepareForCompletionOnWriterQueue();
  bool nonBlockingCapture() const;

  // --- Constant.
  const std::shared_ptr<AssetWriterInput> videoInput_;
  const std::shared_ptr<DispatchQueue> writerQueue_;
  const Environment environment_;
  DispatchSemaphore encoderDrainedSemaphore_{0};

  // --- Set before the stream starts, read on the writer queue.
  mutable std::mutex setupMutex_;
  std::optional<double> exactStartTime_;  // seconds since 1970
  FirstFrameHandler onFirstFrameProcessed_;
  OutputErrorHandler onOutputError_;
  std::weak_ptr<SystemAudioSampleReceiver> systemAudioRecorder_;

  // --- Writer queue.
  // One life cycle: the writer session starts (setSessionStarted), then
  // prepareForCompletion begins the end, before or after the session began.
  enum class Phase { beforeSession, recording, finalizingBeforeSession, finalizing };
  Phase phase_ = Phase::beforeSession;
  bool finalizing() const {
    return phase_ == Phase::finalizing || phase_ == Phase::finalizingBeforeSession;
  }
  std::optional<SampleBuffer> lastSampleBuffer_;  // last appended (retimed) frame
  CompletionHandler completionHandler_;
  bool isPaused_ = false;
  // Resumed, and no picture taken after the resume written yet: idle
  // samples vouch for no repeat of the one from before the pause.
  bool awaitingFreshPicture_ = false;
  StreamTimeLine timeLine_;
  int droppedFrameCount_ = 0;
  std::int64_t captureMissed_ = 0;  // told by samples taken while recording
  int idleOrIncompleteFrames_ = 0;
  MediaTime lastSampleTimestamp_ = MediaTime::zero();  // output PTS handed to the append path
  std::optional<SampleBuffer> bufferedFirstSample_;
  std::vector<SampleBuffer> heldBehindFirst_;
  int pendingBuffers_ = 0;
  struct WaitingFrame {
    SampleBuffer buffer;
    MediaTime pts;
    int retryCount = 0;
    double waitedMs = 0;
  };
  std::deque<WaitingFrame> waitingFrames_;  // accepted, not yet handed to the writer
  bool retryArmed_ = false;
  bool noMoreBuffersExpected_ = false;
  bool hasReportedTerminalError_ = false;
  MediaTime lastWrittenPTS_ = MediaTime::make(-1, kOutputTimescale);
  bool hasCapturedThumbnail_ = false;
  std::int64_t totalFramesWritten_ = 0;
  double totalBackpressureWaitMs_ = 0;
  double maxBackpressureWaitMs_ = 0;
  int maxPendingBuffersObserved_ = 0;
  int startupCompositorSettleFramesRemaining_ = 0;

  // --- Guarded by backlogLock_.
  std::mutex backlogLock_;
  int queuedSamples_ = 0;
  int upstreamDrops_ = 0;
  std::int64_t upstreamMissed_ = 0;  // told by samples that were then refused
};

}  // namespace quendix
