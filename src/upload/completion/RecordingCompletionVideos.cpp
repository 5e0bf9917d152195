#include <exception>
#include <system_error>

#include "foundation/Error.h"
#include "foundation/LockedValue.h"
#include "logging/Logger.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/completion/RecordingCompletionSupport.h"
#include "upload/multipart/PartChunk.h"
#include "upload/multipart/UploaderError.h"

namespace quendix {

namespace {

using completion_support::fileExists;
using completion_support::line;
using completion_support::sizeOrZero;

std::filesystem::path standardised(const std::filesystem::path& file) {
  return std::filesystem::absolute(file).lexically_normal();
}

}  // namespace

std::optional<std::string> RecordingCompletion::finalizeUnlessFileChanged(
    LiveMultipartUploadSession& live, std::stop_token stop) {
  try {
    return environment_.finalizeLiveSession(live, {}, std::move(stop));
  } catch (const UploaderError& error) {
    if (error.kind() != UploaderError::Kind::fileChanged) throw;
    Logger::warning(line(std::string(live.logLabel()) +
                         ": live upload given up, the file changed — falling back to batch "
                         "upload"));
    return std::nullopt;
  }
}

std::int64_t RecordingCompletion::liveFinalizeBytes(const MultipartUploadState& state,
                                                    std::int64_t fileSize) {
  if (fileSize <= 0) return 0;
  const auto streamed = static_cast<std::int64_t>(state.liveStreamedOffset);
  const std::int64_t head = std::min(fileSize, kMultipartPartSize);
  const std::int64_t tail = fileSize > streamed ? fileSize - streamed : 0;
  return head + tail;
}

std::string RecordingCompletion::streamMainVideo(
    const std::filesystem::path& videoUrl, const MultipartUploadHandle& multipart,
    const std::shared_ptr<LiveMultipartUploadSession>& live, const std::string& teamId,
    const std::string& recordingId, CompletionProgressPresenter& progress, double progressStart,
    double progressEnd, const SpeedHandler& speedHandler, std::stop_token stop) {
  if (live) {
    if (standardised(live->fileURL()) == standardised(videoUrl)) {
      Logger::info(line("finalising main video multipart upload"));
      const auto startedAt = Clock::current().now();
      // What this finish sends is the head and the unsent tail, not the
      // whole file: most of it went up while recording. The amount is
      // known once the session has stopped polling, which it does before
      // its first progress report.
      LockedValue<std::optional<double>> bytesInUpload;
      auto onProgress = [&, startedAt](double fraction) {
        const double bytes = bytesInUpload.withLock([&](std::optional<double>& known) {
          if (!known) {
            known = static_cast<double>(liveFinalizeBytes(
                live->uploadState(), static_cast<std::int64_t>(sizeOrZero(videoUrl))));
          }
          return *known;
        });
        reportVideoUploadProgress(fraction, progress, progressStart, progressEnd, startedAt, bytes,
                                  speedHandler);
      };
      try {
        return environment_.finalizeLiveSession(*live, onProgress, stop);
      } catch (...) {
        Logger::error(line("live multipart finalize failed — " +
                           localizedDescription(std::current_exception()) +
                           ". Falling back to full batch upload."));
      }
    } else {
      Logger::warning(
          line("live multipart session file mismatch — falling back to full batch "
               "upload"));
      environment_.cancelPolling(*live);
    }
  }

  const auto startedAt = Clock::current().now();
  const double totalBytes = static_cast<double>(sizeOrZero(videoUrl));
  auto onProgress = [&, startedAt, totalBytes](double fraction) {
    reportVideoUploadProgress(fraction, progress, progressStart, progressEnd, startedAt, totalBytes,
                              speedHandler);
  };
  return environment_.batchUpload(
      BatchUpload{teamId, recordingId, multipart.upload_id, multipart.s3_key, videoUrl}, onProgress,
      std::move(stop));
}

std::optional<std::string> RecordingCompletion::finalizeAiInferenceVideoUpload(
    const std::string& teamId, const std::string& recordingId,
    const std::optional<std::filesystem::path>& aiInferenceVideoUrl,
    const std::optional<MultipartUploadHandle>& multipart,
    const std::shared_ptr<LiveMultipartUploadSession>& live, std::stop_token stop) {
  if (multipart && fileExists(aiInferenceVideoUrl)) {
    try {
      if (live) {
        Logger::info(line("finalising AI inference multipart upload"));
        if (auto key = finalizeUnlessFileChanged(*live, stop)) return key;
      } else {
        Logger::warning(line("AI inference live session missing — falling back to batch upload"));
      }
      return environment_.batchUpload(BatchUpload{teamId, recordingId, multipart->upload_id,
                                                  multipart->s3_key, *aiInferenceVideoUrl},
                                      {}, std::move(stop));
    } catch (...) {
      Logger::error(line("AI inference upload failed — completing without it: " +
                         localizedDescription(std::current_exception())));
      Logger::metric("recording.ai_inference.upload_failed", 1,
                     {{"component", "RecordingCompletion"}});
      return std::nullopt;
    }
  }
  if (live) environment_.cancelPolling(*live);
  Logger::warning(line(
      std::string("AI inference video not available — completing without it "
                  "(multipart=") +
      (multipart ? "true" : "false") +
      " file=" + (aiInferenceVideoUrl ? aiInferenceVideoUrl->filename().string() : "none") + ")"));
  return std::nullopt;
}

std::optional<std::string> RecordingCompletion::finalizeCameraVideoUpload(
    const std::string& teamId, const std::string& recordingId,
    const std::optional<std::filesystem::path>& cameraVideoUrl,
    const std::optional<MultipartUploadHandle>& multipart,
    const std::shared_ptr<LiveMultipartUploadSession>& live, std::stop_token stop) {
  if (multipart && multipart->isUsable()) {
    if (live) {
      if (auto key = finalizeUnlessFileChanged(*live, stop)) return key;
    }
    if (!fileExists(cameraVideoUrl)) return std::nullopt;
    if (!live) Logger::warning(line("camera live session missing — falling back to batch upload"));
    return environment_.batchUpload(
        BatchUpload{teamId, recordingId, multipart->upload_id, multipart->s3_key, *cameraVideoUrl},
        {}, std::move(stop));
  }
  if (live) environment_.cancelPolling(*live);
  return std::nullopt;
}

}  // namespace quendix
