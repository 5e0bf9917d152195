#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "api/HttpClientFailure.h"
#include "foundation/Clock.h"
#include "foundation/DispatchSemaphore.h"
#include "foundation/MainLoop.h"
#include "upload/UploadTestSupport.h"
#include "upload/multipart/MainVideoStreamingUploader.h"
#include "upload/multipart/MultipartPartTransport.h"
#include "upload/multipart/UploaderError.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using test::LogCapture;
using test::ScratchFolder;
using Reply = FakeHttpSession::Reply;

constexpr const char* kUrl =
    "https://storage.test/bucket/main.mp4?partNumber=3&Signature=SIGNATURE-SECRET";

TEST(SliceFile, CutsFilesIntoNumberedPartsOfFiveMebibytes) {
  struct Case {
    std::int64_t size;
    std::size_t count;
    std::optional<PartChunk> last;
  };
  const Case cases[] = {
      {.size = 0, .count = 0, .last = std::nullopt},
      {.size = 1, .count = 1, .last = PartChunk{1, 0, 1}},
      {.size = 5'242'880, .count = 1, .last = PartChunk{1, 0, 5'242'880}},
      {.size = 5'242'881, .count = 2, .last = PartChunk{2, 5'242'880, 1}},
      {.size = 12'000'000, .count = 3, .last = PartChunk{3, 10'485'760, 1'514'240}},
      {.size = 52'428'800'000,
       .count = 10'000,
       .last = PartChunk{10'000, 52'423'557'120, 5'242'880}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto chunks = MainVideoStreamingUploader::sliceFile(c.size);
    ASSERT_EQ(chunks.size(), c.count);
    if (!c.last) continue;
    EXPECT_EQ(chunks.back(), *c.last);
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].partNumber, static_cast<std::int64_t>(i) + 1);
      EXPECT_EQ(chunks[i].offset, offset);
      if (i + 1 < chunks.size()) {
        EXPECT_EQ(chunks[i].length, 5'242'880);
      }
      offset += static_cast<std::uint64_t>(chunks[i].length);
    }
    EXPECT_EQ(offset, static_cast<std::uint64_t>(c.size));
  }
}

TEST(SliceFile, RefusesFilesThatNeedMoreThanTenThousandParts) {
  LogCapture log;
  EXPECT_TRUE(MainVideoStreamingUploader::sliceFile(52'428'800'001).empty());
  EXPECT_EQ(log.lines("MainVideoStreamingUploader: too many parts").size(), 1u);
  EXPECT_EQ(log.lines("ERROR").size(), 1u);
}

TEST(ReadChunk, ReadsTheRangeAndReportsShortReads) {
  ScratchFolder dir;
  const auto file = dir / "video.mp4";
  test::makeFile(file, 1000);
  EXPECT_EQ(readChunk(file, 100, 50), test::patternBytes(100, 50));
  EXPECT_EQ(readChunk(file, 0, 0), "");

  struct Case {
    std::uint64_t offset;
    std::int64_t length;
    std::string message;
  };
  const Case cases[] = {
      {2000, 10, "short read at offset 2000 (wanted 10, got 0)"},
      {900, 300, "short read at offset 1000 (wanted 300, got 100)"},
  };
  for (const auto& c : cases) {
    try {
      readChunk(file, c.offset, c.length);
      ADD_FAILURE() << "no error";
    } catch (const UploaderError& e) {
      EXPECT_EQ(e.kind(), UploaderError::Kind::readFailed);
      EXPECT_EQ(e.text(), c.message);
    }
  }
  EXPECT_THROW(readChunk(dir / "missing.mp4", 0, 0), std::filesystem::filesystem_error);
}

TEST(ReadChunk, ReadsWhatAWriterHasAppendedMeanwhile) {
  ScratchFolder dir;
  const auto file = dir / "growing.mp4";
  const int writer = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ASSERT_GE(writer, 0);
  const std::string first = test::patternBytes(0, 4096);
  ASSERT_EQ(::write(writer, first.data(), first.size()), 4096);
  EXPECT_EQ(readChunk(file, 0, 4096), first);
  EXPECT_THROW(readChunk(file, 4096, 4096), UploaderError);
  const std::string second = test::patternBytes(4096, 4096);
  ASSERT_EQ(::write(writer, second.data(), second.size()), 4096);
  EXPECT_EQ(readChunk(file, 4096, 4096), second);
  ::close(writer);
}

TEST(ExtractETag, KeepsQuotesAndTrimsWhiteSpace) {
  struct Case {
    std::optional<std::string> header;
    std::optional<std::string> etag;  // none: missingEtag
  };
  const Case cases[] = {
      {"\"9b2cf535f27731c974343645a3985328\"", "\"9b2cf535f27731c974343645a3985328\""},
      {"  abc-1 \r\n", "abc-1"},
      {" \"q\"\n", "\"q\""},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
  };
  for (const auto& c : cases) {
    HttpResponse response;
    response.statusCode = 200;
    if (c.header) response.headers.set("etag", *c.header);
    try {
      EXPECT_EQ(extractETag(response, 4), c.etag);
    } catch (const UploaderError& e) {
      EXPECT_FALSE(c.etag.has_value());
      EXPECT_EQ(e.kind(), UploaderError::Kind::missingEtag);
      EXPECT_EQ(e.number(), 4);
    }
  }
}

// A part PUT on virtual time: the storage session answers what each test
// scripts; the test drives the main queue and the clock.
class PartPut : public ::testing::Test {
 protected:
  PartPut() : scopedClock_(clock) {}

  Task<std::string> startPut(std::string url = kUrl, std::int64_t part = 3) {
    return Task<std::string>::detached([this, url, part](std::stop_token stop) {
      return putDataToS3PresignedWithRetry(storage, "part bytes", url, part,
                                           "MainVideoLiveMultipart", stop);
    });
  }

  // After a failed attempt the next one is sent only once `delay` has
  // passed on the clock.
  void expectRetryAfter(Clock::Duration delay) {
    const std::size_t sent = storage.sentCount();
    ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
    clock.advance(delay - 1ms);
    EXPECT_EQ(clock.pendingTimers(), 1u) << "the wait ended early";
    EXPECT_EQ(storage.sentCount(), sent);
    clock.advance(1ms);
    ASSERT_TRUE(loop.runUntil([&] { return storage.sentCount() == sent + 1; }));
  }

  std::exception_ptr failureOf(const Task<std::string>& task) {
    EXPECT_TRUE(loop.runUntil([&] { return task.isFinished(); }));
    try {
      task.value();
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

  std::string outcome(const Task<std::string>& task) {
    EXPECT_TRUE(loop.runUntil([&] { return task.isFinished(); }));
    try {
      return task.value();
    } catch (const Error& e) {
      return std::string("error: ") + e.what();
    }
  }

  VirtualClock clock;
  MainLoop loop;
  LogCapture log;
  FakeHttpSession storage;

 private:
  ScopedClock scopedClock_;
};

TEST_F(PartPut, SendsOnePutWithOnlyTheContentTypeAndTakesTheETag) {
  storage.setResponder([](const HttpRequest&) -> std::optional<Reply> {
    return Reply::status(200, {}, {{"ETag", "\"e-3\""}});
  });
  auto task = startPut();
  EXPECT_EQ(outcome(task), "\"e-3\"");
  const auto sent = storage.sentRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, HttpMethod::put);
  EXPECT_EQ(sent[0].url, kUrl);
  EXPECT_EQ(sent[0].headers, HttpHeaders({{"Content-Type", "video/mp4"}}));
  EXPECT_EQ(std::get<std::string>(sent[0].body), "part bytes");
  EXPECT_EQ(sent[0].stallLimit, std::chrono::milliseconds(kPartStallLimit));
}

TEST_F(PartPut, APartTaskStreamsItsRangeOfTheFileOrRefusesARangeTheFileLacks) {
  ScratchFolder dir;
  const auto file = dir / "video.mp4";
  test::makeFile(file, 1000);
  storage.setResponder([](const HttpRequest&) -> std::optional<Reply> {
    return Reply::status(200, {}, {{"ETag", "\"e\""}});
  });
  struct Case {
    PartChunk chunk;
    std::optional<std::string> error;  // none: sent
  };
  const Case cases[] = {
      {.chunk = {3, 100, 50}, .error = std::nullopt},
      {.chunk = {4, 900, 300}, .error = "short read at offset 1000 (wanted 300, got 100)"},
      {.chunk = {5, 2000, 10}, .error = "short read at offset 2000 (wanted 10, got 0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunk.partNumber);
    const std::size_t before = storage.sentCount();
    auto task = Task<UploadedPart>::detached([&](std::stop_token stop) {
      return runPartTask(storage, file, c.chunk, kUrl, "MainVideoBatchUpload", {}, stop);
    });
    ASSERT_TRUE(loop.runUntil([&] { return task.isFinished(); }));
    if (!c.error) {
      EXPECT_EQ(task.value(), (UploadedPart{3, "\"e\""}));
      // The bytes stay on disk: the request names the range, the session
      // reads it as it sends.
      EXPECT_EQ(std::get<FileBody>(storage.sentRequests().back().body), (FileBody{file, 100, 50}));
      continue;
    }
    try {
      task.value();
      ADD_FAILURE() << "no error";
    } catch (const UploaderError& e) {
      EXPECT_EQ(e.kind(), UploaderError::Kind::readFailed);
      EXPECT_EQ(e.text(), *c.error);
    }
    EXPECT_EQ(storage.sentCount(), before);
  }
}

TEST_F(PartPut, RetriesAfterHalfOneAndTwoSecondsThenThrowsTheLastFailure) {
  struct Case {
    const char* name;
    Reply reply;
    std::function<bool(const std::exception_ptr&)> isExpected;
  };
  auto networkError = [](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const APIError& e) {
      return e.kind() == APIError::Kind::networkError;
    } catch (...) {
      return false;
    }
  };
  auto missingEtag = [](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const UploaderError& e) {
      return e.kind() == UploaderError::Kind::missingEtag && e.number() == 3;
    } catch (...) {
      return false;
    }
  };
  const Case cases[] = {
      {"server error", Reply::status(500), networkError},
      {"expired address", Reply::status(403), networkError},
      {"lost connection", Reply::failed(HttpFailure::Kind::connectionLost), networkError},
      {"no ETag", Reply::status(200), missingEtag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpSession::Reply reply = c.reply;
    storage.setResponder([reply](const HttpRequest&) -> std::optional<Reply> { return reply; });
    const std::size_t before = storage.sentCount();
    const std::size_t warnings = log.lines("WARNING").size();
    auto task = startPut();
    ASSERT_TRUE(loop.runUntil([&] { return storage.sentCount() == before + 1; }));
    expectRetryAfter(500ms);
    expectRetryAfter(1000ms);
    expectRetryAfter(2000ms);
    EXPECT_TRUE(c.isExpected(failureOf(task)));
    EXPECT_EQ(storage.sentCount(), before + 4);
    const auto lines = log.lines("WARNING");
    ASSERT_EQ(lines.size(), warnings + 3) << "the last failure is thrown without a warning";
    for (int attempt = 1; attempt <= 3; ++attempt) {
      EXPECT_NE(
          lines[warnings + attempt - 1].find("MainVideoLiveMultipart: part 3 upload attempt " +
                                             std::to_string(attempt) + "/4 failed \u2014 "),
          std::string::npos)
          << lines[warnings + attempt - 1];
    }
  }
  EXPECT_EQ(log.text().find("SIGNATURE-SECRET"), std::string::npos);
}

TEST_F(PartPut, SucceedsWhenALaterAttemptIsAccepted) {
  auto replies = std::make_shared<std::atomic<int>>(0);
  storage.setResponder([replies](const HttpRequest&) -> std::optional<Reply> {
    if (++*replies == 1) return Reply::status(200);  // no ETag the first time
    return Reply::status(200, {}, {{"ETag", "\"second\""}});
  });
  auto task = startPut();
  ASSERT_TRUE(loop.runUntil([&] { return storage.sentCount() == 1; }));
  expectRetryAfter(500ms);
  EXPECT_EQ(outcome(task), "\"second\"");
  EXPECT_EQ(log.lines("WARNING").size(), 1u);
}

TEST_F(PartPut, RefusedAddressesAreRetriedWithoutSendingAnything) {
  struct Case {
    const char* url;
    const char* message;
  };
  const Case cases[] = {
      {"https://storage.test/a b?Signature=SIGNATURE-SECRET", "Invalid presigned URL"},
      {"storage.test/no-scheme", "Invalid presigned URL"},
      {"http://storage.example/bucket/k?Signature=SIGNATURE-SECRET",
       "Refusing to upload over an unencrypted connection to http://storage.example. Storage "
       "addresses must use https."},
      {"ftp://storage.example/k", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto task = startPut(c.url);
    ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
    clock.advance(500ms);
    ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
    clock.advance(1000ms);
    ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
    clock.advance(2000ms);
    const std::string result = outcome(task);
    if (c.message) {
      EXPECT_EQ(result, std::string("error: ") + c.message);
    }
    EXPECT_EQ(result.find("SIGNATURE-SECRET"), std::string::npos);
  }
  EXPECT_EQ(storage.sentCount(), 0u);
  EXPECT_EQ(log.text().find("SIGNATURE-SECRET"), std::string::npos);
}

TEST_F(PartPut, PlainHttpToLoopbackIsAllowedInADeveloperBuild) {
  storage.setResponder([](const HttpRequest&) -> std::optional<Reply> {
    return Reply::status(200, {}, {{"ETag", "\"ok\""}});
  });
  auto task = startPut("http://127.0.0.2:9000/storage/k?partNumber=1&Signature=s", 1);
  EXPECT_EQ(outcome(task), "\"ok\"");
}

TEST_F(PartPut, ACancelledWaitEndsAtOnceWithoutAnotherAttempt) {
  storage.setResponder(
      [](const HttpRequest&) -> std::optional<Reply> { return Reply::status(503); });
  auto task = startPut();
  ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
  task.cancel();
  ASSERT_TRUE(loop.runUntil([&] { return task.isFinished(); }));
  EXPECT_THROW(task.value(), CancellationError);
  EXPECT_EQ(storage.sentCount(), 1u);
}

TEST_F(PartPut, ACancelledPartStillWaitsForThePutInFlight) {
  auto task = startPut();
  ASSERT_TRUE(storage.waitForPending(1));
  task.cancel();
  loop.runPending();
  EXPECT_FALSE(task.isFinished());
  storage.reply(Reply::status(200, {}, {{"ETag", "\"late\""}}));
  EXPECT_EQ(outcome(task), "\"late\"");
}

TEST(WaitForTask, TellsWhetherTheTaskEndedWithinTheTimeOut) {
  VirtualClock clock;
  ScopedClock scoped(clock);
  auto release = std::make_shared<DispatchSemaphore>(0);
  auto slow = Task<>::detached([release](std::stop_token) { release->wait(); });
  auto waiting = Task<bool>::detached([slow](std::stop_token) { return waitForTask(slow, 5s); });
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  clock.advance(4999ms);
  EXPECT_FALSE(waiting.isFinished());
  clock.advance(1ms);
  EXPECT_FALSE(waiting.value());
  release->signal();
  slow.value();
  EXPECT_FALSE(slow.isCancelled()) << "a time-out leaves the task alone";

  auto quick = Task<>::detached([](std::stop_token) {});
  quick.value();
  EXPECT_TRUE(waitForTask(quick, 5s));
}

}  // namespace
}  // namespace quendix
