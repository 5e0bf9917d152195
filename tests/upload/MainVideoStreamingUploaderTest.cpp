#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "upload/UploadTestSupport.h"
#include "upload/multipart/MainVideoStreamingUploader.h"

namespace quendix {
namespace {

using test::FakeMultipartEndpoints;
using test::ScratchFolder;
using Reply = FakeHttpSession::Reply;
using Kind = MultipartUploadKind;

class BatchUpload : public ::testing::Test {
 protected:
  BatchUpload() : scopedClock_(clock) {}

  MainVideoStreamingUploader uploader() {
    return MainVideoStreamingUploader("team-1", "rec-1", "upload-cam", "key/camera.mp4", endpoints);
  }

  template <typename T>
  T run(std::function<T()> body) {
    return test::runOnTask<T>(loop, [body](std::stop_token) { return body(); });
  }

  VirtualClock clock;
  MainLoop loop;
  test::LogCapture log;
  ScratchFolder dir;
  std::shared_ptr<FakeMultipartEndpoints> endpoints = std::make_shared<FakeMultipartEndpoints>();

 private:
  ScopedClock scopedClock_;
};

TEST_F(BatchUpload, UploadsEveryPartAndCompletesAtTheMainVideoEndpoints) {
  const auto file = dir / "camera.mp4";
  test::makeFile(file, 12'000'000);
  std::vector<double> fractions;
  std::mutex fractionsMutex;
  const auto key = run<std::string>([&] {
    return uploader().upload(file, [&](double f) {
      std::lock_guard lock(fractionsMutex);
      fractions.push_back(f);
    });
  });
  EXPECT_EQ(key, "completed/key/camera.mp4");
  EXPECT_EQ(log.lines("MainVideoStreamingUploader: batch upload size=12000000B parts=3 "
                      "recordingId=rec-1")
                .size(),
            1u);
  EXPECT_EQ(
      log.lines("MainVideoStreamingUploader: finalising multipart upload_id=upload-cam").size(),
      1u);

  const auto urlCalls = endpoints->partUrlCalls();
  ASSERT_EQ(urlCalls.size(), 1u);
  EXPECT_EQ(urlCalls[0].kind, Kind::mainVideo);
  EXPECT_EQ(urlCalls[0].uploadId, "upload-cam");
  EXPECT_EQ(urlCalls[0].s3Key, "key/camera.mp4");
  EXPECT_EQ(urlCalls[0].partNumbers, (std::vector<std::int64_t>{1, 2, 3}));

  // Each PUT carried exactly its slice of the file.
  for (const auto& request : endpoints->storage.sentRequests()) {
    const auto part = std::stoll(FakeMultipartEndpoints::partOf(request.url));
    const auto offset = static_cast<std::uint64_t>(part - 1) * 5'242'880;
    const auto length = part == 3 ? 1'514'240u : 5'242'880u;
    EXPECT_EQ(std::get<FileBody>(request.body), (FileBody{file, offset, length}))
        << "part " << part;
  }

  const auto completions = endpoints->completeCalls();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].kind, Kind::mainVideo);
  EXPECT_EQ(completions[0].parts,
            (std::vector<UploadedPart>{{1, "\"etag-1\""}, {2, "\"etag-2\""}, {3, "\"etag-3\""}}));

  std::lock_guard lock(fractionsMutex);
  ASSERT_EQ(fractions.size(), 3u);
  EXPECT_DOUBLE_EQ(*std::max_element(fractions.begin(), fractions.end()), 1.0);
}

TEST_F(BatchUpload, RefusesFilesBeforeSendingAnything) {
  test::makeFile(dir / "empty.mp4", 0);
  test::makeFile(dir / "huge.mp4", 52'428'800'001, /*sparse=*/true);
  struct Case {
    const char* name;
    std::filesystem::path file;
    std::optional<UploaderError::Kind> kind;  // none: the platform's error
  };
  const Case cases[] = {
      {"missing file", dir / "missing.mp4", std::nullopt},
      {"empty file", dir / "empty.mp4", UploaderError::Kind::fileNotFound},
      {"too large", dir / "huge.mp4", UploaderError::Kind::fileTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      run<std::string>([&] { return uploader().upload(c.file); });
      ADD_FAILURE() << "no error";
    } catch (const UploaderError& e) {
      ASSERT_TRUE(c.kind.has_value()) << e.what();
      EXPECT_EQ(e.kind(), *c.kind);
      if (*c.kind == UploaderError::Kind::fileTooLarge) {
        EXPECT_EQ(e.number(), 52'428'800'001);
      }
    } catch (const std::filesystem::filesystem_error&) {
      EXPECT_FALSE(c.kind.has_value());
    }
  }
  EXPECT_TRUE(endpoints->partUrlCalls().empty());
  EXPECT_EQ(endpoints->storage.sentCount(), 0u);
}

TEST_F(BatchUpload, AsksForPartUrlsInBatchesOfAHundred) {
  const auto file = dir / "tiny.mp4";
  test::makeFile(file, 250);
  std::vector<PartChunk> chunks;
  for (std::int64_t n = 1; n <= 250; ++n) {
    chunks.push_back({n, static_cast<std::uint64_t>(n - 1), 1});
  }
  const auto parts =
      run<std::vector<UploadedPart>>([&] { return uploader().uploadParts(file, chunks, 250); });
  const auto calls = endpoints->partUrlCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].partNumbers.size(), 100u);
  EXPECT_EQ(calls[0].partNumbers.front(), 1);
  EXPECT_EQ(calls[1].partNumbers.front(), 101);
  EXPECT_EQ(calls[2].partNumbers.size(), 50u);
  EXPECT_EQ(calls[2].partNumbers.back(), 250);
  ASSERT_EQ(parts.size(), 250u);
  EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end(), [](const auto& a, const auto& b) {
    return a.part_number < b.part_number;
  }));
}

TEST_F(BatchUpload, KeepsSixPartsInFlightAndReturnsThemSorted) {
  const auto file = dir / "video.mp4";
  test::makeFile(file, 20 * 1024);
  std::vector<PartChunk> chunks;
  for (std::int64_t n = 1; n <= 20; ++n)
    chunks.push_back({n, static_cast<std::uint64_t>(n - 1) * 1024, 1024});
  endpoints->storage.setResponder(nullptr);  // answered one by one below
  auto upload = Task<std::vector<UploadedPart>>::detached(
      [&](std::stop_token) { return uploader().uploadParts(file, chunks, 20 * 1024); });
  std::size_t maxPending = 0;
  for (std::size_t answered = 0; answered < chunks.size(); ++answered) {
    const std::size_t expected = std::min<std::size_t>(6, chunks.size() - answered);
    ASSERT_TRUE(endpoints->storage.waitForPending(expected));
    maxPending = std::max(maxPending, endpoints->storage.pendingCount());
    // Answer the newest pending part first, so parts finish out of order.
    const std::size_t newest = endpoints->storage.pendingCount() - 1;
    const auto request = endpoints->storage.sentRequests().back();
    endpoints->storage.reply(
        Reply::status(200, {},
                      {{"ETag", "\"e" + FakeMultipartEndpoints::partOf(request.url) + "\""}}),
        newest);
    loop.runPending();
  }
  ASSERT_TRUE(loop.runUntil([&] { return upload.isFinished(); }));
  const auto parts = upload.value();
  EXPECT_EQ(maxPending, 6u);
  ASSERT_EQ(parts.size(), 20u);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i].part_number, static_cast<std::int64_t>(i) + 1);
  }
}

TEST_F(BatchUpload, FailsWhenTheServiceGivesNoUrlForEveryPart) {
  const auto file = dir / "video.mp4";
  test::makeFile(file, 100 * 16);
  std::vector<PartChunk> chunks;
  for (std::int64_t n = 1; n <= 100; ++n)
    chunks.push_back({n, static_cast<std::uint64_t>(n - 1) * 16, 16});
  struct Case {
    const char* name;
    std::function<std::vector<std::int64_t>(std::vector<std::int64_t>)> numbers;
    std::string message;
    bool anyPut;
  };
  const Case cases[] = {
      {"one URL short",
       [](std::vector<std::int64_t> n) {
         n.pop_back();
         return n;
       },
       "Server returned 99 part URLs for 100 parts", false},
      {"a part number not asked for",
       [](std::vector<std::int64_t> n) {
         n.back() = 101;
         return n;
       },
       "Missing presigned URL for part 100", true},
      {"the same part twice",
       [](std::vector<std::int64_t> n) {
         n.back() = 99;
         return n;
       },
       "Server returned 99 part URLs for 100 parts", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t putsBefore = endpoints->storage.sentCount();
    auto script = c.numbers;
    endpoints->partUrlScript.set([script](const FakeMultipartEndpoints::PartUrlCall& call) {
      return FakeMultipartEndpoints::urlsFor(script(call.partNumbers));
    });
    try {
      run<std::vector<UploadedPart>>([&] { return uploader().uploadParts(file, chunks, 1600); });
      ADD_FAILURE() << "no error";
    } catch (const UploaderError& e) {
      EXPECT_EQ(e.kind(), UploaderError::Kind::readFailed);
      EXPECT_EQ(e.text(), c.message);
    }
    const std::size_t puts = endpoints->storage.sentCount() - putsBefore;
    if (c.anyPut) {
      EXPECT_GT(puts, 0u);
      EXPECT_LT(puts, 100u);
    } else {
      EXPECT_EQ(puts, 0u);
    }
  }
}

TEST_F(BatchUpload, AFailedPartUrlRequestEndsTheUploadUnchanged) {
  const auto file = dir / "video.mp4";
  test::makeFile(file, 6'000'000);
  endpoints->partUrlScript.set(
      [](const FakeMultipartEndpoints::PartUrlCall&) -> std::vector<MainVideoPartUrl> {
        throw APIError::serverError("Failed to mint part URLs");
      });
  try {
    run<std::string>([&] { return uploader().upload(file); });
    ADD_FAILURE() << "no error";
  } catch (const APIError& e) {
    EXPECT_EQ(e, APIError::serverError("Failed to mint part URLs"));
  }
  EXPECT_EQ(endpoints->storage.sentCount(), 0u);
  EXPECT_TRUE(endpoints->completeCalls().empty());
}

TEST_F(BatchUpload, ProgressNeverPassesOne) {
  ProgressTracker tracker(10, nullptr);
  tracker.addUploadedBytes(4);
  std::vector<double> seen;
  ProgressTracker reporting(0, [&](double f) { seen.push_back(f); });  // a total of at least 1
  reporting.addUploadedBytes(1);
  reporting.addUploadedBytes(5);
  EXPECT_EQ(seen, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(tracker.uploadedBytes(), 4);
}

}  // namespace
}  // namespace quendix
