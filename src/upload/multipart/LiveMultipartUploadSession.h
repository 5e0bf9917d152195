#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/LockedValue.h"
#include "foundation/Task.h"
#include "upload/MultipartUploadEndpoints.h"
#include "upload/multipart/MultipartUploadState.h"
#include "upload/multipart/PartChunk.h"
#include "upload/records/MultipartUploadKind.h"
#include "upload/records/UploadedPart.h"

namespace quendix {

// Uploads one video file to its multipart upload while the file is still
// being written. A polling loop looks at the file every 100 ms and sends
// every whole block of 5 MiB that has appeared beyond what was sent. The
// head (part 1, the first 5 MiB) is never sent while recording, because the
// writer may still rewrite it; finalisation sends it with the unsent tail
// once the writer has finished, and completes the upload.
//
//   auto session = LiveMultipartUploadSession::make(MultipartUploadKind::mainVideo, teamId,
//                                                   recordingId, handle.upload_id,
//                                                   handle.s3_key, videoFile, service);
//   session->startPolling();
//   ...                                              // the recording runs
//   std::string key = session->finalizeAndCompleteMultipart(onProgress);  // after the writer
//
// Lifecycle: created (no loop) -> polling (startPolling) -> stopped
// (stopPollingOnly / cancelPolling; startPolling may resume from the state)
// -> finalised (used no more). The session never aborts its upload; the
// recording manager does when a recording is discarded.
//
// Failures of the loop never leave it: a failed cycle leaves the state as
// it was and is counted; after 20 failed cycles in a row the loop retries
// every 30 s (waiting in 1 s steps, so a stop is seen within a second)
// until a cycle uploads a part. Finalisation sends the unsent tail in any
// case.
//
// Threads: the loop runs on a task thread of its own and is the only
// writer of the upload state; every access to the state takes its lock,
// and no lock is held across a wait, a read or a network call. The owner
// calls startPolling, cancelPolling, stopPollingOnly and finalisation one
// at a time, never concurrently (`pollTask` has no lock). Blocking calls
// never run on the main thread. A running loop keeps its session alive.
class LiveMultipartUploadSession : public std::enable_shared_from_this<LiveMultipartUploadSession> {
 public:
  using PartChunk = quendix::PartChunk;

  // Tuning of the loop. 100 ms keeps what is left at the stop small without
  // costing more than a stat per tick; 20 failures (2 s of fast retries)
  // tell a passing hiccup from a network that is gone, after which a
  // 30 s pace stops hammering storage and the log.
  static constexpr std::chrono::milliseconds kPollInterval{100};
  static constexpr int kFailuresBeforeSlowRetry = 20;
  static constexpr int kSlowRetryWaits = 30;
  static constexpr std::chrono::seconds kSlowRetryStep{1};
  // How long a stop waits for a cycle in flight before cancelling it: a
  // cycle of 6 parts on a slow link can take long, but a hung one must not
  // hold the recording's finish forever.
  static constexpr std::chrono::seconds kStopTimeout{60};
  // A finished file's size is read until three readings in a row agree
  // (the writer's last flush has landed), at most 10 times. The writer has
  // closed the file when a recording is finalised, so the readings agree at
  // once: their spacing is what the stop costs before the last parts go.
  static constexpr std::chrono::milliseconds kStableSizeInterval{20};
  static constexpr int kStableSizeReadings = 10;
  static constexpr std::size_t kPartUrlBatchSize = 100;
  static constexpr std::size_t kPartTasksInFlight = 6;

  // `endpoints` (the program's recording service) null throws
  // std::invalid_argument.
  static std::shared_ptr<LiveMultipartUploadSession> make(
      MultipartUploadKind kind, std::string teamId, std::string recordingId, std::string uploadId,
      std::string s3Key, std::filesystem::path fileURL,
      std::shared_ptr<MultipartUploadEndpoints> endpoints);

  // "MainVideoLiveMultipart", "AIInferenceVideoLiveMultipart",
  // "CameraVideoLiveMultipart".
  static std::string_view logLabelFor(MultipartUploadKind kind);

  // Starts the polling loop, replacing (cancelling, not awaiting) any
  // earlier one. Returns at once.
  void startPolling();
  // Cancels the loop without waiting for it. A cycle in flight finishes
  // the parts it started (cancellation only cuts their retry waits); if it
  // still succeeds it updates the state, if it fails that is not counted.
  void cancelPolling();
  // Asks the loop to stop after its current cycle and waits for it, at
  // most kStopTimeout; then it is cancelled with the error log
  // "<label>: live poller did not stop within 60 s — cancelling it".
  void stopPollingOnly();
  // Stops the loop, sends the head and the unsent tail, checks that the
  // parts run 1..n without gaps and completes the upload; returns the
  // storage key. `onProgress` covers only the bytes sent here and ends
  // with exactly 1.0 before the completion is asked for. Call once, after
  // the writer has finished the file. A stop cuts the size wait and the
  // part uploads short, and nothing is completed after it. Throws
  // `UploaderError` (`fileChanged` when the file shrank below the streamed
  // parts or was replaced after they went up: they cannot be completed with
  // it), CancellationError, a part's or the service's error.
  std::string finalizeAndCompleteMultipart(std::function<void(double)> onProgress = {},
                                           std::stop_token stop = {});

  // One polling cycle: sends every whole block beyond the streamed offset;
  // returns the number of parts sent (0 when there was nothing to send, or
  // the file or its size cannot be read). Throws what a part-URL request or
  // a part failed with, or `readFailed` "exceeds S3 max part count".
  std::size_t uploadSealableLivePartsIfAny(std::stop_token stop = {});
  // Part URLs in batches of 100, then the parts at most 6 at a time; one
  // uploaded part per chunk, sorted by number. `onProgress` (with a
  // positive total; the chunks' sum when `totalBytes` is absent) gets the
  // share of the total sent so far.
  std::vector<UploadedPart> uploadParts(const std::vector<PartChunk>& chunks,
                                        std::function<void(double)> onProgress = {},
                                        std::optional<std::int64_t> totalBytes = std::nullopt,
                                        std::stop_token stop = {});

  // The size once three readings 50 ms apart agree and are above 0, else
  // the 10th reading. Throws `UploaderError::fileNotFound` when a reading
  // fails, CancellationError when `stop` is requested.
  static std::int64_t waitForStableFileSize(const std::filesystem::path& fileURL,
                                            std::stop_token stop = {});
  // Throws `readFailed` "<label>: part numbers not contiguous — index <i>
  // has part <p>, expected <i + 1>" at the first part out of line.
  // Precondition: `parts` sorted by number.
  static void validateContiguousPartNumbers(const std::vector<UploadedPart>& parts,
                                            std::string_view logLabel);

  MultipartUploadKind kind() const { return kind_; }
  const std::string& logLabel() const { return logLabel_; }
  const std::string& teamId() const { return teamId_; }
  const std::string& recordingId() const { return recordingId_; }
  const std::string& uploadId() const { return uploadId_; }
  const std::string& s3Key() const { return s3Key_; }
  const std::filesystem::path& fileURL() const { return fileURL_; }
  // A copy of the upload state, taken under its lock.
  MultipartUploadState uploadState() const { return uploadState_.get(); }
  // Whether a polling loop is running or was started and not yet stopped.
  bool hasPollTask() const { return pollTask_.has_value(); }

 private:
  LiveMultipartUploadSession(MultipartUploadKind kind, std::string teamId, std::string recordingId,
                             std::string uploadId, std::string s3Key, std::filesystem::path fileURL,
                             std::shared_ptr<MultipartUploadEndpoints> endpoints);

  static void runPollingLoop(const std::weak_ptr<LiveMultipartUploadSession>& weakSession,
                             const std::stop_token& stop, const std::stop_token& wake);
  void pollUntilStopped(const std::stop_token& stop, const std::stop_token& wake);
  bool shouldStop(const std::stop_token& stop) const;

  const MultipartUploadKind kind_;
  const std::string logLabel_;
  const std::string teamId_;
  const std::string recordingId_;
  const std::string uploadId_;
  const std::string s3Key_;
  const std::filesystem::path fileURL_;
  const std::shared_ptr<MultipartUploadEndpoints> endpoints_;

  // Owner's calls only (one at a time); no lock.
  std::optional<Task<>> pollTask_;
  // Cuts the running loop's wait short when the owner stops it, so a stop
  // does not wait out the poll interval.
  std::stop_source pollWake_;
  LockedValue<bool> stopPollingRequested_{false};
  LockedValue<MultipartUploadState> uploadState_;
};

}  // namespace quendix
