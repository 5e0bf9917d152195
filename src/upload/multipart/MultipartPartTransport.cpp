#include "upload/multipart/MultipartPartTransport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <system_error>

#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "logging/Logger.h"
#include "platform/http/HttpSession.h"
#include "upload/PresignedUrlCheck.h"
#include "upload/RecordingAPIService.h"
#include "upload/multipart/UploaderError.h"

namespace quendix {

namespace {

// A read-only descriptor that closes itself; a failed close is ignored.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
      throw std::filesystem::filesystem_error("Could not open the file to upload", path,
                                              std::error_code(errno, std::system_category()));
    }
  }
  ~ReadOnlyFile() { ::close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Bytes a body keeps in memory (a file's range counts as none).
std::size_t heldBytes(const HttpRequest::Body& body) {
  const auto* bytes = std::get_if<std::string>(&body);
  return bytes ? bytes->size() : 0;
}

}  // namespace

std::string readChunk(const std::filesystem::path& fileURL, std::uint64_t offset,
                      std::int64_t length) {
  ReadOnlyFile file(fileURL);
  if (length <= 0) return {};
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    throw UploaderError::readFailed("seek failed: the offset " + std::to_string(offset) +
                                    " lies beyond what a file can hold");
  }
  std::string data(static_cast<std::size_t>(length), '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t n =
        ::pread(file.fd(), data.data() + got, data.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::filesystem::filesystem_error("Could not read the file to upload", fileURL,
                                              std::error_code(errno, std::system_category()));
    }
    if (n == 0) {
      throw UploaderError::readFailed("short read at offset " + std::to_string(offset + got) +
                                      " (wanted " + std::to_string(length) + ", got " +
                                      std::to_string(got) + ")");
    }
    got += static_cast<std::size_t>(n);
  }
  return data;
}

std::string extractETag(const HttpResponse& response, std::int64_t partNumber) {
  const auto value = response.headers.value("ETag");
  if (!value) throw UploaderError::missingEtag(partNumber);
  static constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = value->find_first_not_of(kSpace);
  if (first == std::string::npos) throw UploaderError::missingEtag(partNumber);
  const auto last = value->find_last_not_of(kSpace);
  return value->substr(first, last - first + 1);
}

void checkPartReadable(const std::filesystem::path& fileURL, std::uint64_t offset,
                       std::int64_t length) {
  ReadOnlyFile file(fileURL);
  if (length <= 0) return;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    throw UploaderError::readFailed("seek failed: the offset " + std::to_string(offset) +
                                    " lies beyond what a file can hold");
  }
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) {
    throw std::filesystem::filesystem_error("Could not read the file to upload", fileURL,
                                            std::error_code(errno, std::system_category()));
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t available = size > offset ? size - offset : 0;
  if (available < static_cast<std::uint64_t>(length)) {
    throw UploaderError::readFailed("short read at offset " + std::to_string(offset + available) +
                                    " (wanted " + std::to_string(length) + ", got " +
                                    std::to_string(available) + ")");
  }
}

std::string putDataToS3PresignedOnce(HttpSession& session, HttpRequest::Body& data,
                                     const std::string& presignedUrl, std::int64_t partNumber) {
  if (auto refused = checkPresignedUrl(presignedUrl)) throw *refused;
  if (DispatchQueue::main().isCurrent()) {
    throw Error("A part upload was awaited on the main thread; run it from a task.");
  }
  HttpRequest request;
  request.method = HttpMethod::put;
  request.url = presignedUrl;
  request.headers.set("Content-Type", "video/mp4");
  request.body = std::move(data);
  request.stallLimit = kPartStallLimit;

  Continuation<std::shared_ptr<HttpResponseRecord>> done;
  // The handle is dropped at once: a PUT in flight is never cancelled, and
  // holding it would keep the session's copy of the part alive.
  session.send(std::move(request), [done](HttpResponseRecord record) {
    done.resume(std::make_shared<HttpResponseRecord>(std::move(record)));
  });
  const auto record = done.await();
  // The record carries the request as sent: take the body back.
  data = std::move(record->request.body);
  auto result = RecordingAPIService::validatePutResponse(*record);
  if (!result) throw result.error();
  return extractETag(result.value(), partNumber);
}

std::string putDataToS3PresignedWithRetry(HttpSession& session, HttpRequest::Body data,
                                          const std::string& presignedUrl, std::int64_t partNumber,
                                          std::string_view logLabel, std::stop_token stop) {
  auto delay = std::chrono::duration_cast<Clock::Duration>(kPartRetryFirstDelay);
  for (int attempt = 1;; ++attempt) {
    const std::size_t bytes = heldBytes(data);
    const std::size_t kind = data.index();
    try {
      return putDataToS3PresignedOnce(session, data, presignedUrl, partNumber);
    } catch (...) {
      // Sessions hand the request back as sent; should the body not come
      // back whole, another attempt would send an empty part into the video.
      if (data.index() != kind || heldBytes(data) != bytes) throw;
      if (attempt == kPartUploadAttempts) throw;
      Logger::warning(std::string(logLabel) + ": part " + std::to_string(partNumber) +
                      " upload attempt " + std::to_string(attempt) + "/" +
                      std::to_string(kPartUploadAttempts) + " failed \u2014 " +
                      localizedDescription(std::current_exception()));
    }
    if (!Task<>::sleep(delay, stop)) throw CancellationError();
    delay *= 2;
  }
}

UploadedPart runPartTask(HttpSession& session, const std::filesystem::path& fileURL,
                         const PartChunk& chunk, const std::string& presignedUrl,
                         std::string_view logLabel,
                         const std::function<void(std::int64_t)>& progressStep,
                         std::stop_token stop) {
  // The part is streamed from the file by the session, so memory stays
  // near the bytes in flight however many parts run at once.
  checkPartReadable(fileURL, chunk.offset, chunk.length);
  std::string etag = putDataToS3PresignedWithRetry(
      session,
      FileBody{fileURL, chunk.offset,
               static_cast<std::uint64_t>(std::max<std::int64_t>(chunk.length, 0))},
      presignedUrl, chunk.partNumber, logLabel, std::move(stop));
  if (progressStep) progressStep(chunk.length);
  return UploadedPart{chunk.partNumber, std::move(etag)};
}

bool waitForTask(const Task<>& task, Clock::Duration timeout) {
  Continuation<bool> ended;
  task.onFinish([ended](const Task<>&) { ended.resume(true); });
  return ended.await(timeout).value_or(false);
}

}  // namespace quendix
