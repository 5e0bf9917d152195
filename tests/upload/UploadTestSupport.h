#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "api/APIEnvironment.h"
#include "api/AccountServices.h"
#include "foundation/LockedValue.h"
#include "foundation/MainLoop.h"
#include "foundation/Task.h"
#include "platform/http/fake/FakeHttpSession.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "upload/MultipartUploadEndpoints.h"

namespace quendix::test {

// Bytes that differ from offset to offset, so a part read from the wrong
// place or assembled in the wrong order shows.
inline std::string patternBytes(std::uint64_t offset, std::size_t length) {
  std::string out(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t at = offset + i;
    out[i] = static_cast<char>((at * 2654435761u >> 13) ^ (at >> 20));
  }
  return out;
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file of `size` bytes of `patternBytes`, or a sparse one (zeros, no
// disk) when `sparse`.
inline void makeFile(const std::filesystem::path& path, std::uint64_t size, bool sparse = false) {
  if (sparse) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    std::filesystem::resize_file(path, size);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  constexpr std::size_t kBlock = 1 << 20;
  for (std::uint64_t at = 0; at < size; at += kBlock) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - at));
    const std::string bytes = patternBytes(at, n);
    out.write(bytes.data(), static_cast<std::streamsize>(n));
  }
}

// Makes `out` with the ffmpeg program from `arguments` (its inputs and
// output options); fails the test when ffmpeg does.
inline void ffmpeg(const std::string& arguments, const std::filesystem::path& out) {
  const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Signed in with a fixed token; a refresh fails.
class StaticAccountServices final : public AccountServices {
 public:
  explicit StaticAccountServices(std::string token) : token_(std::move(token)) {}
  bool isSignedIn() const override { return !token_.empty(); }
  std::string loadAccessToken() const override { return token_; }
  void refreshToken(std::function<void(RefreshResult)> completion) override {
    completion(RefreshResult::failure(APIError::authenticationError("No refresh in tests")));
  }
  void clearAuthenticationData() override {}

 private:
  std::string token_;
};

// Runs `body` on a task and drives the main queue until it has finished;
// returns its value or rethrows its exception.
template <typename T>
T runOnTask(MainLoop& loop, std::function<T(std::stop_token)> body,
            std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
  auto task = Task<T>::detached(std::move(body));
  if (!loop.runUntil([&] { return task.isFinished(); }, timeout)) {
    task.cancel();
    throw std::runtime_error("the task did not finish in time");
  }
  loop.runPending();
  return task.value();
}

// The service side of the multipart uploaders, scripted by the test. Part
// URLs point at https://storage.test with a signature in the query; PUTs go
// to `storage`, a fake session that answers 200 with the ETag "\"etag-<n>\""
// unless the test sets another responder.
class FakeMultipartEndpoints final : public MultipartUploadEndpoints {
 public:
  struct PartUrlCall {
    MultipartUploadKind kind;
    std::string teamId, recordingId, uploadId, s3Key;
    std::vector<std::int64_t> partNumbers;
  };
  struct CompleteCall {
    MultipartUploadKind kind;
    std::string teamId, recordingId, uploadId, s3Key;
    std::vector<UploadedPart> parts;
  };
  using PartUrls = std::function<std::vector<MainVideoPartUrl>(const PartUrlCall&)>;

  static constexpr const char* kSecret = "SIGNATURE-SECRET";

  FakeMultipartEndpoints() {
    storage.setResponder([](const HttpRequest& request) -> std::optional<FakeHttpSession::Reply> {
      return FakeHttpSession::Reply::status(200, {},
                                            {{"ETag", "\"etag-" + partOf(request.url) + "\""}});
    });
  }

  static std::string urlFor(std::int64_t part) {
    return "https://storage.test/bucket/video.mp4?partNumber=" + std::to_string(part) +
           "&Signature=" + kSecret;
  }
  static std::string partOf(const std::string& url) {
    const auto at = url.find("partNumber=");
    if (at == std::string::npos) return "?";
    const auto end = url.find('&', at);
    return url.substr(at + 11, end == std::string::npos ? std::string::npos : end - at - 11);
  }
  static std::vector<MainVideoPartUrl> urlsFor(const std::vector<std::int64_t>& numbers) {
    std::vector<MainVideoPartUrl> out;
    for (auto n : numbers) out.push_back({n, urlFor(n), "2030-01-01T00:00:00Z"});
    return out;
  }

  std::vector<MainVideoPartUrl> requestMultipartPartUrls(
      MultipartUploadKind kind, const std::string& teamId, const std::string& recordingId,
      const std::string& uploadId, const std::string& s3Key,
      const std::vector<std::int64_t>& partNumbers) override {
    PartUrlCall call{kind, teamId, recordingId, uploadId, s3Key, partNumbers};
    PartUrls script = partUrlScript.get();
    {
      std::lock_guard lock(mutex_);
      partUrlCalls_.push_back(call);
    }
    changed_.notify_all();
    return script ? script(call) : urlsFor(partNumbers);
  }

  std::string completeMultipart(MultipartUploadKind kind, const std::string& teamId,
                                const std::string& recordingId, const std::string& uploadId,
                                const std::string& s3Key,
                                std::vector<UploadedPart> parts) override {
    {
      std::lock_guard lock(mutex_);
      completeCalls_.push_back({kind, teamId, recordingId, uploadId, s3Key, std::move(parts)});
    }
    changed_.notify_all();
    return "completed/" + s3Key;
  }

  HttpSession& storageSession() const override { return storage; }

  std::vector<PartUrlCall> partUrlCalls() const {
    std::lock_guard lock(mutex_);
    return partUrlCalls_;
  }
  std::vector<CompleteCall> completeCalls() const {
    std::lock_guard lock(mutex_);
    return completeCalls_;
  }
  bool waitForPartUrlCalls(std::size_t count,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return partUrlCalls_.size() >= count; });
  }

  mutable FakeHttpSession storage;
  LockedValue<PartUrls> partUrlScript;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<PartUrlCall> partUrlCalls_;
  std::vector<CompleteCall> completeCalls_;
};

// The part numbers of the PUTs `session` was sent, in order.
inline std::vector<std::int64_t> sentPartNumbers(const FakeHttpSession& session) {
  std::vector<std::int64_t> out;
  for (const auto& request : session.sentRequests()) {
    out.push_back(std::stoll(FakeMultipartEndpoints::partOf(request.url)));
  }
  return out;
}

}  // namespace quendix::test
