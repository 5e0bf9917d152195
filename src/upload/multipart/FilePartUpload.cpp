#include "upload/multipart/FilePartUpload.h"

#include <algorithm>
#include <map>

#include "upload/multipart/MultipartPartTransport.h"
#include "upload/multipart/PartUploadGroup.h"
#include "upload/multipart/UploaderError.h"

namespace quendix {

std::vector<UploadedPart> uploadFileParts(
    MultipartUploadEndpoints& endpoints, const MultipartTarget& target,
    const std::filesystem::path& file, const std::vector<PartChunk>& chunks,
    std::size_t urlBatchSize, std::size_t width, std::string_view logLabel,
    std::function<void(std::int64_t)> progressStep, std::stop_token stop) {
  if (chunks.empty()) return {};

  std::map<std::int64_t, MainVideoPartUrl> urls;
  for (std::size_t first = 0; first < chunks.size(); first += urlBatchSize) {
    std::vector<std::int64_t> batch;
    const std::size_t end = std::min(chunks.size(), first + urlBatchSize);
    for (std::size_t i = first; i < end; ++i) batch.push_back(chunks[i].partNumber);
    for (auto& url :
         endpoints.requestMultipartPartUrls(target.kind, target.teamId, target.recordingId,
                                            target.uploadId, target.s3Key, batch)) {
      urls.insert_or_assign(url.part_number, std::move(url));
    }
  }
  if (urls.size() != chunks.size()) {
    throw UploaderError::readFailed("Server returned " + std::to_string(urls.size()) +
                                    " part URLs for " + std::to_string(chunks.size()) + " parts");
  }

  HttpSession& session = endpoints.storageSession();
  const std::string label(logLabel);
  auto parts = PartUploadGroup::run(
      chunks.size(), width,
      [&](std::size_t item) -> PartUploadGroup::PartTask {
        const PartChunk chunk = chunks[item];
        const auto url = urls.find(chunk.partNumber);
        if (url == urls.end()) {
          throw UploaderError::readFailed("Missing presigned URL for part " +
                                          std::to_string(chunk.partNumber));
        }
        return [&session, file, chunk, presigned = url->second.upload_url, label,
                progressStep](std::stop_token partStop) {
          return runPartTask(session, file, chunk, presigned, label, progressStep,
                             std::move(partStop));
        };
      },
      std::move(stop));
  std::sort(parts.begin(), parts.end(), [](const UploadedPart& a, const UploadedPart& b) {
    return a.part_number < b.part_number;
  });
  return parts;
}

}  // namespace quendix
