#include "upload/multipart/MainVideoStreamingUploader.h"

#include <algorithm>
#include <stdexcept>

#include "logging/Logger.h"
#include "upload/multipart/FilePartUpload.h"

namespace quendix {

MainVideoStreamingUploader::MainVideoStreamingUploader(
    std::string teamId, std::string recordingId, std::string uploadId, std::string s3Key,
    std::shared_ptr<MultipartUploadEndpoints> endpoints)
    : teamId_(std::move(teamId)),
      recordingId_(std::move(recordingId)),
      uploadId_(std::move(uploadId)),
      s3Key_(std::move(s3Key)),
      endpoints_(std::move(endpoints)) {
  if (!endpoints_) throw std::invalid_argument("a batch upload is made without its endpoints");
}

std::vector<PartChunk> MainVideoStreamingUploader::sliceFile(std::int64_t totalSize) {
  std::vector<PartChunk> chunks;
  if (totalSize <= 0) return chunks;
  const std::int64_t count = (totalSize + kMultipartPartSize - 1) / kMultipartPartSize;
  if (count > kMultipartMaxPartNumber) {
    Logger::error("MainVideoStreamingUploader: too many parts");
    return chunks;
  }
  chunks.reserve(static_cast<std::size_t>(count));
  std::int64_t offset = 0;
  for (std::int64_t number = 1; offset < totalSize; ++number) {
    const std::int64_t length = std::min(kMultipartPartSize, totalSize - offset);
    chunks.push_back({number, static_cast<std::uint64_t>(offset), length});
    offset += length;
  }
  return chunks;
}

std::string MainVideoStreamingUploader::upload(const std::filesystem::path& fileURL,
                                               std::function<void(double)> onProgress,
                                               std::stop_token stop) {
  // Throws the platform's error for a file that is not there.
  const auto rawSize = std::filesystem::file_size(fileURL);
  const auto size = static_cast<std::int64_t>(rawSize);
  if (size < 1) throw UploaderError::fileNotFound(fileURL.string());
  if (size > kMultipartMaxFileSize) throw UploaderError::fileTooLarge(size);
  const auto chunks = sliceFile(size);
  if (chunks.empty()) throw UploaderError::noPartsAfterSlicing();

  Logger::info("MainVideoStreamingUploader: batch upload size=" + std::to_string(size) +
               "B parts=" + std::to_string(chunks.size()) + " recordingId=" + recordingId_);
  auto parts = uploadParts(fileURL, chunks, size, std::move(onProgress), std::move(stop));
  Logger::info("MainVideoStreamingUploader: finalising multipart upload_id=" + uploadId_);
  return endpoints_->completeMultipart(MultipartUploadKind::mainVideo, teamId_, recordingId_,
                                       uploadId_, s3Key_, std::move(parts));
}

std::vector<UploadedPart> MainVideoStreamingUploader::uploadParts(
    const std::filesystem::path& fileURL, const std::vector<PartChunk>& chunks,
    std::int64_t totalSize, std::function<void(double)> onProgress, std::stop_token stop) {
  auto tracker = std::make_shared<ProgressTracker>(totalSize, std::move(onProgress));
  return uploadFileParts(
      *endpoints_,
      MultipartTarget{MultipartUploadKind::mainVideo, teamId_, recordingId_, uploadId_, s3Key_},
      fileURL, chunks, kPartUrlBatchSize, kPartTasksInFlight, kLogLabel,
      [tracker](std::int64_t bytes) { tracker->addUploadedBytes(bytes); }, std::move(stop));
}

}  // namespace quendix
