#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capture/audio/AudioCaptureTimeline.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "platform/audio/SystemAudioBuffer.h"
#include "platform/audio/SystemAudioCapture.h"
#include "platform/audio/SystemAudioWriter.h"

namespace quendix {

class RecordingPreferences;
class RecordingState;
class TempFileManager;

// The errors of the system-audio track; the description is the user-facing
// text.
class SystemAudioRecordingError : public Error {
 public:
  enum class Kind { writerFailed, notEnabled, recordingNotStarted };
  static SystemAudioRecordingError writerFailed(std::string message);
  explicit SystemAudioRecordingError(Kind kind);
  Kind kind() const { return kind_; }

 private:
  SystemAudioRecordingError(Kind kind, std::string description);
  Kind kind_;
};

// Writes the sound other programs play during a recording into
// "system-audio.m4a" in the recording's temporary folder. It has no capture
// of its own: the capture stream's audio output hands every buffer to
// `processSampleBuffer` on `sampleHandlerQueue`. The file's time line starts
// at zero with the first buffer and has the pauses cut out: the first buffer
// after a resume follows the end of the last one before the pause. Buffers
// come stamped with the server's estimate of when they are heard; an
// AudioCaptureTimeline keeps those stamps steady and following the reports,
// as the microphone's are, and each buffer is written where its stamp puts it.
//
// The file's time zero is the main video's first frame, which the recorder
// reads through `alignToPicture`: buffers wait (up to 5 s of audio) until
// that frame is known, sound from before it is cut off, and a file that
// starts later begins with silence. Without a first frame in those 5 s the
// file starts at its first buffer.
//
// A buffer the writer cannot take at once waits in a backlog of at most 64,
// whose oldest buffer is dropped on overflow. Completion finishes the file
// and hands it over when it holds audio; a writer that failed loses it.
//
// Threads: buffers and every writer step run on `sampleHandlerQueue`;
// `pause`, `resume`, `resetForRestart`, `beginReceivingSamples` and the reads
// of `complete` run there too (synchronously, so they must not be called
// from it); `cancel` posts its work and returns.
class SystemAudioRecorder final : public std::enable_shared_from_this<SystemAudioRecorder> {
 public:
  static constexpr std::string_view kQueueLabel = "SystemAudioRecorderQueue";
  static constexpr std::size_t kMaxPendingSampleBuffers = 64;
  static constexpr double kSampleRate = 48'000;
  static constexpr std::uint32_t kChannels = 2;
  static constexpr std::uint32_t kBitRate = 256'000;

  struct Environment {
    SystemAudioWriterFactory& writers;
    TempFileManager& tempFiles;
  };

  static std::shared_ptr<SystemAudioRecorder> create(std::string recordingId, bool isEnabled,
                                                     Environment environment);

  DispatchQueue& sampleHandlerQueue() { return queue_; }
  bool isEnabled() const { return isEnabled_; }

  // Where the main video's first frame was taken (host seconds), nothing
  // until it is known; called on `sampleHandlerQueue`.
  using PictureStart = std::function<std::optional<double>()>;
  void alignToPicture(PictureStart pictureStart);
  static constexpr double kMaxWaitForPictureSeconds = 5;

  void beginReceivingSamples();
  // On `sampleHandlerQueue`.
  void processSampleBuffer(const SystemAudioBuffer& buffer);
  // `pausedAtHostSeconds`: when the recording paused, on the host clock.
  void pause(std::optional<double> pausedAtHostSeconds = std::nullopt);
  // The resume of the recording: only a paused, receiving recorder resumes.
  // `pausedSeconds`: the span the recording cuts; with the pause's start it
  // is the span cut here too, else the gap between the buffers around it.
  void resume(std::optional<double> pausedSeconds = std::nullopt);
  // Drops the file so far; the next buffer starts a new one at time zero.
  void resetForRestart();
  void cancel();
  // Finishes the file; throws SystemAudioRecordingError.
  void prepareForCompletion();
  // The finished file when it holds audio; throws what finishing threw.
  std::optional<std::filesystem::path> complete();

  std::int64_t appendedSampleCount();
  std::int64_t droppedSampleCount();
  bool isPaused();

 private:
  using Time = SystemAudioBuffer::Time;
  using Continuation = std::function<void(std::exception_ptr)>;

  SystemAudioRecorder(std::string recordingId, bool isEnabled, Environment environment);
  template <typename F>
  auto onQueue(F&& work) -> decltype(work());
  void setupWriter(const SystemAudioBuffer& buffer);
  void enqueueOrAppend(const SystemAudioBuffer& buffer);
  void appendSampleBuffer(const SystemAudioBuffer& buffer);
  // False while the waiting buffers have to wait on for the picture.
  bool anchorToPicture();
  void writeSampleBuffer(const SystemAudioBuffer& buffer);
  void drainPendingSampleBuffers();
  void finalizeWriter(Continuation continuation);
  void tearDownWriter();
  bool isWriting() const;

  DispatchQueue queue_{std::string(kQueueLabel)};
  Environment environment_;
  std::unique_ptr<SystemAudioWriter> writer_;
  std::optional<std::filesystem::path> outputURL_;
  const bool isEnabled_;
  bool isPaused_ = false;
  bool isReceivingSamples_ = false;
  AudioCaptureTimeline timeline_;  // reset when the stream is attached again
  std::optional<Time> startPTS_;
  PictureStart pictureStart_;
  std::optional<Time> pictureStartPTS_;
  std::optional<double> usedPictureStart_;  // a restart waits for a later one
  std::deque<SystemAudioBuffer> awaitingPicture_;
  Time totalPausedDuration_{0};
  std::int64_t appendedSampleCount_ = 0;
  std::int64_t droppedSampleCount_ = 0;
  bool hasFinalizedWriter_ = false;
  std::optional<Time> lastRawAudioPTS_;
  std::optional<Time> lastRawAudioEnd_;
  std::optional<Time> pauseAnchorAudioPTS_;
  bool measurePauseGapOnNextSample_ = false;
  std::optional<Time> pauseStart_;  // host time of the pause in effect, when handed in
  std::optional<Time> cutEnd_;      // host time where the last cut pause ended
  std::deque<SystemAudioBuffer> pendingSampleBuffers_;
  const std::string recordingId_;
};

// Makes `capture` the recorder's audio output: buffers arrive on the
// recorder's queue (reaching it only while it lives), and the recorder
// starts receiving. What the capture stream does when it is set up, and
// again whenever it is replaced. Returns the capture's start status.
AudioStatus attachSystemAudioOutput(SystemAudioCapture& capture,
                                    const std::shared_ptr<SystemAudioRecorder>& recorder);

// Whether a recording gets system audio, and the system-audio recorder's
// side of the recording's start and resume.
class SystemAudioRecordingOperation {
 public:
  // Logs why system audio will be skipped although the setting is on.
  static void showSkippedNoticeIfNeeded(const RecordingPreferences& preferences, RecordingState& state);
  // Creates the recording's recorder (kept in the state only when enabled).
  static void prepareForCapture(RecordingState& state, const RecordingPreferences& preferences,
                                SystemAudioRecorder::Environment environment);
  static void startSystemAudioRecording(RecordingState& state);
  static void resumeRecording(RecordingState& state);
};

}  // namespace quendix
