#include "upload/multipart/LiveMultipartUploadSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include "foundation/Clock.h"
#include "foundation/Error.h"
#include "logging/Logger.h"
#include "upload/multipart/FilePartUpload.h"
#include "upload/multipart/MultipartPartTransport.h"
#include "upload/multipart/UploaderError.h"

namespace quendix {

namespace {

bool byPartNumber(const UploadedPart& a, const UploadedPart& b) {
  return a.part_number < b.part_number;
}

struct FileLook {
  FileIdentity identity;
  std::uint64_t size = 0;
};

std::optional<FileLook> look(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || info.st_size < 0) return std::nullopt;
  return FileLook{
      {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
      static_cast<std::uint64_t>(info.st_size)};
}

// After live parts went up, the file must still be the one they came from
// and hold at least what was streamed; otherwise parts of two files would
// be stitched together.
bool streamedPartsStillFit(const MultipartUploadState& state, const FileLook& now) {
  if (state.liveCompletedParts.empty()) return true;
  if (state.liveFileChanged) return false;
  if (state.liveFile && *state.liveFile != now.identity) return false;
  return now.size >= state.liveStreamedOffset;
}

}  // namespace

LiveMultipartUploadSession::LiveMultipartUploadSession(
    MultipartUploadKind kind, std::string teamId, std::string recordingId, std::string uploadId,
    std::string s3Key, std::filesystem::path fileURL,
    std::shared_ptr<MultipartUploadEndpoints> endpoints)
    : kind_(kind),
      logLabel_(logLabelFor(kind)),
      teamId_(std::move(teamId)),
      recordingId_(std::move(recordingId)),
      uploadId_(std::move(uploadId)),
      s3Key_(std::move(s3Key)),
      fileURL_(std::move(fileURL)),
      endpoints_(std::move(endpoints)) {
  if (!endpoints_) throw std::invalid_argument("a live upload is made without its endpoints");
}

std::shared_ptr<LiveMultipartUploadSession> LiveMultipartUploadSession::make(
    MultipartUploadKind kind, std::string teamId, std::string recordingId, std::string uploadId,
    std::string s3Key, std::filesystem::path fileURL,
    std::shared_ptr<MultipartUploadEndpoints> endpoints) {
  return std::shared_ptr<LiveMultipartUploadSession>(new LiveMultipartUploadSession(
      kind, std::move(teamId), std::move(recordingId), std::move(uploadId), std::move(s3Key),
      std::move(fileURL), std::move(endpoints)));
}

std::string_view LiveMultipartUploadSession::logLabelFor(MultipartUploadKind kind) {
  switch (kind) {
    case MultipartUploadKind::mainVideo:
      return "MainVideoLiveMultipart";
    case MultipartUploadKind::aiInferenceVideo:
      return "AIInferenceVideoLiveMultipart";
    case MultipartUploadKind::cameraVideo:
      return "CameraVideoLiveMultipart";
  }
  return "MainVideoLiveMultipart";
}

// MARK: - The polling loop

void LiveMultipartUploadSession::startPolling() {
  if (pollTask_) pollTask_->cancel();
  stopPollingRequested_.set(false);
  pollWake_ = std::stop_source();
  std::weak_ptr<LiveMultipartUploadSession> weak = weak_from_this();
  pollTask_ = Task<>::detached([weak, wake = pollWake_.get_token()](std::stop_token stop) {
    runPollingLoop(weak, stop, wake);
  });
}

void LiveMultipartUploadSession::cancelPolling() {
  stopPollingRequested_.set(true);
  pollWake_.request_stop();
  if (pollTask_) pollTask_->cancel();
  pollTask_.reset();
  stopPollingRequested_.set(false);
}

void LiveMultipartUploadSession::stopPollingOnly() {
  stopPollingRequested_.set(true);
  pollWake_.request_stop();
  if (pollTask_ && !waitForTask(*pollTask_, kStopTimeout)) {
    Logger::error(logLabel_ + ": live poller did not stop within 60 s \u2014 cancelling it");
    pollTask_->cancel();
  }
  pollTask_.reset();
  stopPollingRequested_.set(false);
}

void LiveMultipartUploadSession::runPollingLoop(
    const std::weak_ptr<LiveMultipartUploadSession>& weakSession, const std::stop_token& stop,
    const std::stop_token& wake) {
  // Held until the loop ends: a running loop keeps its session alive.
  const auto session = weakSession.lock();
  if (!session) return;
  session->pollUntilStopped(stop, wake);
}

bool LiveMultipartUploadSession::shouldStop(const std::stop_token& stop) const {
  return stop.stop_requested() || stopPollingRequested_.get();
}

void LiveMultipartUploadSession::pollUntilStopped(const std::stop_token& stop,
                                                  const std::stop_token& wake) {
  Logger::info(logLabel_ + ": live multipart polling started upload_id=" + uploadId_ +
               " file=" + fileURL_.filename().string() +
               " headReservedBytes=" + std::to_string(kMultipartPartSize));
  // The waits between cycles end at the task's cancellation or the owner's
  // stop; a cycle in flight keeps the task's token only and finishes.
  std::stop_source waits;
  const auto endWaits = [&waits] { waits.request_stop(); };
  const std::stop_callback onCancel(stop, endWaits);
  const std::stop_callback onWake(wake, endWaits);
  while (!shouldStop(stop)) {
    try {
      const std::size_t sent = uploadSealableLivePartsIfAny(stop);
      if (sent > 0) {
        uploadState_.withLock([](MultipartUploadState& s) { s.consecutiveUploadFailures = 0; });
      }
      if (stopPollingRequested_.get()) break;
      Task<>::sleep(kPollInterval, waits.get_token());
      continue;
    } catch (...) {
      if (shouldStop(stop)) break;  // a failure caused by the stop is neither counted nor logged
      const int failures = uploadState_.withLock(
          [](MultipartUploadState& s) { return ++s.consecutiveUploadFailures; });
      Logger::error(logLabel_ + ": live upload cycle failed (" + std::to_string(failures) + "/" +
                    std::to_string(kFailuresBeforeSlowRetry) + ") \u2014 " +
                    localizedDescription(std::current_exception()));
      if (failures < kFailuresBeforeSlowRetry) {
        if (stopPollingRequested_.get()) break;
        Task<>::sleep(kPollInterval, waits.get_token());
        continue;
      }
      if (failures == kFailuresBeforeSlowRetry) {
        Logger::error(logLabel_ +
                      ": live uploads keep failing \u2014 retrying every 30 s until finalize");
      }
    }
    // The slow retry, in steps short enough that a stop is seen within one.
    for (int wait = 0; wait < kSlowRetryWaits && !shouldStop(stop); ++wait) {
      Task<>::sleep(kSlowRetryStep, waits.get_token());
    }
  }
  Logger::info(logLabel_ + ": live polling loop ended for recordingId=" + recordingId_);
}

// MARK: - One cycle

std::size_t LiveMultipartUploadSession::uploadSealableLivePartsIfAny(std::stop_token stop) {
  const auto file = look(fileURL_);
  if (!file) return 0;
  bool changedNow = false;
  const auto [offset, nextPart, changed] = uploadState_.withLock([&](MultipartUploadState& s) {
    if (!s.liveFileChanged && !streamedPartsStillFit(s, *file)) {
      s.liveFileChanged = true;
      changedNow = true;
    }
    return std::tuple{s.liveStreamedOffset, s.nextLivePartNumber, s.liveFileChanged};
  });
  if (changedNow) {
    Logger::warning(logLabel_ + ": " + fileURL_.filename().string() +
                    " shrank or was replaced after live parts were uploaded \u2014 giving up "
                    "the live upload");
  }
  if (changed) return 0;
  const std::uint64_t size = file->size;

  const std::uint64_t pending = size > offset ? size - offset : 0;
  const auto block = static_cast<std::uint64_t>(kMultipartPartSize);
  if (pending < block) return 0;
  const auto count = static_cast<std::int64_t>(pending / block);
  if (nextPart + count - 1 > kMultipartMaxPartNumber) {
    throw UploaderError::readFailed("exceeds S3 max part count");
  }
  std::vector<PartChunk> chunks;
  chunks.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    chunks.push_back(
        {nextPart + i, offset + block * static_cast<std::uint64_t>(i), kMultipartPartSize});
  }

  auto parts = uploadParts(chunks, {}, std::nullopt, std::move(stop));

  const std::uint64_t streamed = uploadState_.withLock([&](MultipartUploadState& s) {
    // The file as it was when this cycle began: a replacement during the
    // cycle shows as a different file at the next one.
    if (!s.liveFile) s.liveFile = file->identity;
    s.liveStreamedOffset += block * static_cast<std::uint64_t>(count);
    s.nextLivePartNumber += count;
    s.liveCompletedParts.insert(s.liveCompletedParts.end(), parts.begin(), parts.end());
    std::sort(s.liveCompletedParts.begin(), s.liveCompletedParts.end(), byPartNumber);
    return s.liveStreamedOffset;
  });
  Logger::info(logLabel_ + ": streamed " + std::to_string(count) + " live part(s) \u2014 " +
               std::to_string(streamed) + " bytes uploaded so far (head reserved)");
  return static_cast<std::size_t>(count);
}

std::vector<UploadedPart> LiveMultipartUploadSession::uploadParts(
    const std::vector<PartChunk>& chunks, std::function<void(double)> onProgress,
    std::optional<std::int64_t> totalBytes, std::stop_token stop) {
  std::int64_t total = 0;
  if (totalBytes) {
    total = *totalBytes;
  } else {
    for (const auto& chunk : chunks) total += chunk.length;
  }
  auto uploaded = std::make_shared<LockedValue<std::int64_t>>(0);
  std::function<void(std::int64_t)> progressStep;
  if (onProgress && total > 0) {
    progressStep = [uploaded, total, onProgress](std::int64_t bytes) {
      const double fraction = uploaded->withLock([&](std::int64_t& count) {
        count += bytes;
        return std::min(static_cast<double>(count) / static_cast<double>(total), 1.0);
      });
      onProgress(fraction);
    };
  }

  return uploadFileParts(*endpoints_,
                         MultipartTarget{kind_, teamId_, recordingId_, uploadId_, s3Key_}, fileURL_,
                         chunks, kPartUrlBatchSize, kPartTasksInFlight, logLabel_,
                         std::move(progressStep), std::move(stop));
}

// MARK: - Finalisation

std::int64_t LiveMultipartUploadSession::waitForStableFileSize(const std::filesystem::path& fileURL,
                                                               std::stop_token stop) {
  auto read = [&] {
    std::error_code error;
    const auto size = std::filesystem::file_size(fileURL, error);
    if (error) throw UploaderError::fileNotFound(fileURL.string());
    return static_cast<std::int64_t>(size);
  };
  Clock& clock = Clock::current();
  auto pause = [&] {
    if (!clock.sleepFor(kStableSizeInterval, stop)) throw CancellationError();
  };
  std::int64_t previous = read();
  bool stable = false;
  pause();
  for (int reading = 1; reading < kStableSizeReadings; ++reading) {
    const std::int64_t size = read();
    if (size > 0 && size == previous) {
      if (stable) return size;
      stable = true;
    } else {
      stable = false;
    }
    previous = size;
    pause();
  }
  return previous;
}

void LiveMultipartUploadSession::validateContiguousPartNumbers(
    const std::vector<UploadedPart>& parts, std::string_view logLabel) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto expected = static_cast<std::int64_t>(i) + 1;
    if (parts[i].part_number != expected) {
      throw UploaderError::readFailed(
          std::string(logLabel) + ": part numbers not contiguous \u2014 index " +
          std::to_string(i) + " has part " + std::to_string(parts[i].part_number) + ", expected " +
          std::to_string(expected));
    }
  }
}

std::string LiveMultipartUploadSession::finalizeAndCompleteMultipart(
    std::function<void(double)> onProgress, std::stop_token stop) {
  const auto before = uploadState_.get();
  Logger::info(logLabel_ + ": finalize start \u2014 liveStreamedOffset=" +
               std::to_string(before.liveStreamedOffset) + " liveParts=" +
               std::to_string(before.liveCompletedParts.size()) + " file=" + fileURL_.string());

  stopPollingOnly();

  const std::int64_t size = waitForStableFileSize(fileURL_, stop);
  if (size < 1) throw UploaderError::fileNotFound(fileURL_.string());
  if (size > kMultipartMaxFileSize) throw UploaderError::fileTooLarge(size);

  const auto state = uploadState_.get();
  const auto streamed = static_cast<std::int64_t>(state.liveStreamedOffset);
  const auto file = look(fileURL_);
  if (!file) throw UploaderError::fileNotFound(fileURL_.string());
  if (!streamedPartsStillFit(state, {file->identity, static_cast<std::uint64_t>(size)})) {
    Logger::error(logLabel_ + ": " + fileURL_.filename().string() +
                  " is no longer what the live parts were read from (size " + std::to_string(size) +
                  ", streamed " + std::to_string(streamed) + ") \u2014 giving up the live upload");
    throw UploaderError::fileChanged(fileURL_.string());
  }

  std::vector<PartChunk> chunks;
  chunks.push_back({1, 0, std::min(size, kMultipartPartSize)});
  if (size > streamed) {
    std::int64_t offset = streamed;
    for (std::int64_t number = state.nextLivePartNumber; offset < size; ++number) {
      if (number > kMultipartMaxPartNumber) {
        throw UploaderError::readFailed("exceeds S3 max part count during finalize");
      }
      const std::int64_t length = std::min(size - offset, kMultipartPartSize);
      chunks.push_back({number, static_cast<std::uint64_t>(offset), length});
      offset += length;
    }
  }
  std::int64_t pendingBytes = 0;
  for (const auto& chunk : chunks) pendingBytes += chunk.length;
  Logger::info(logLabel_ + ": finalize uploading " + std::to_string(chunks.size()) +
               " part(s) (head + " + std::to_string(chunks.size() - 1) + " tail) pendingBytes=" +
               std::to_string(pendingBytes) + " totalSize=" + std::to_string(size) +
               " liveParts=" + std::to_string(state.liveCompletedParts.size()));

  auto newParts = uploadParts(chunks, onProgress, pendingBytes, stop);
  // A run that was given up completes nothing: a later run must still be
  // able to send into this upload.
  if (stop.stop_requested()) throw CancellationError();

  std::vector<UploadedPart> allParts = state.liveCompletedParts;
  allParts.insert(allParts.end(), newParts.begin(), newParts.end());
  std::sort(allParts.begin(), allParts.end(), byPartNumber);
  if (allParts.empty()) throw UploaderError::noPartsAfterSlicing();
  validateContiguousPartNumbers(allParts, logLabel_);

  if (onProgress) onProgress(1.0);
  Logger::info(logLabel_ + ": completing multipart parts=" + std::to_string(allParts.size()) +
               " totalSize=" + std::to_string(size) + " recordingId=" + recordingId_);
  return endpoints_->completeMultipart(kind_, teamId_, recordingId_, uploadId_, s3Key_,
                                       std::move(allParts));
}

}  // namespace quendix
