#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/Clock.h"
#include "foundation/DispatchSemaphore.h"
#include "local_service/Fault.h"
#include "upload/UploadIntegrationFixture.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/multipart/MainVideoStreamingUploader.h"
#include "upload/multipart/UploaderError.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using local_service::StorageFault;
using test::UploadIntegrationFixture;

constexpr std::uint64_t kMiB = 1024 * 1024;

// Appends pattern bytes to a file at about 4 MiB/s (a high-bitrate screen
// recording), in the writes of a muxer flushing fragments, up to each
// size it is given.
class FileWriter {
 public:
  explicit FileWriter(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  ~FileWriter() { ::close(fd_); }

  // Grows the file to `size` on a task; returns the task.
  Task<> growTo(std::uint64_t size) {
    return Task<>::detached([this, size](std::stop_token stop) {
      constexpr std::size_t kWrite = 256 * 1024;
      while (written_ < size && !stop.stop_requested()) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kWrite, size - written_));
        const std::string bytes = test::patternBytes(written_, n);
        if (::write(fd_, bytes.data(), n) != static_cast<ssize_t>(n))
          throw std::runtime_error("write");
        written_ += n;
        Clock::system().sleepFor(60ms);
      }
    });
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::uint64_t written_ = 0;
};

class LiveUpload : public UploadIntegrationFixture {
 protected:
  std::shared_ptr<LiveMultipartUploadSession> sessionFor(const StartRecordingData& started) {
    return LiveMultipartUploadSession::make(MultipartUploadKind::mainVideo, "team-1",
                                            started.recording_id, started.main_video.upload_id,
                                            started.main_video.s3_key, file, api);
  }
  std::vector<std::int64_t> partNumbersPut(const std::string& uploadId) const {
    std::vector<std::int64_t> numbers;
    for (const auto& put : partPuts(uploadId)) numbers.push_back(put.partNumber.value_or(-1));
    return numbers;
  }

  // Off the main thread, which keeps serving the answers a cycle in
  // flight waits for.
  void stop(LiveMultipartUploadSession& session) {
    run<int>([&] {
      session.stopPollingOnly();
      return 0;
    });
  }

  std::filesystem::path file = dir / "main.mp4";
};

TEST_F(LiveUpload, StreamsWhileTheFileGrowsAndAssemblesTheSameBytes) {
  const auto started = startRecording();
  const auto& upload = started.main_video;
  FileWriter writer(file);
  auto session = sessionFor(started);
  session->startPolling();

  auto to12 = writer.growTo(12 * kMiB);
  ASSERT_TRUE(loop.runUntil([&] { return to12.isFinished(); }, 30s));
  to12.value();
  ASSERT_TRUE(
      loop.runUntil([&] { return session->uploadState().liveCompletedParts.size() == 1; }, 30s));
  // A few more polls find nothing new below 15 MiB.
  loop.runUntil([] { return false; }, 400ms);
  EXPECT_EQ(partNumbersPut(upload.upload_id), (std::vector<std::int64_t>{2}));
  const auto part2 = partPuts(upload.upload_id).at(0);
  EXPECT_EQ(part2.bodyBytes, 5'242'880u);
  EXPECT_EQ(part2.header("Content-Type"), "video/mp4");
  EXPECT_FALSE(part2.header("Authorization").has_value());

  auto rest = writer.growTo(23 * kMiB + 123);
  ASSERT_TRUE(loop.runUntil([&] { return rest.isFinished(); }, 30s));
  rest.value();
  const auto key = run<std::string>([&] { return session->finalizeAndCompleteMultipart(); });
  EXPECT_EQ(key, upload.s3_key);

  const auto object = storage.objectFile(key);
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(std::filesystem::file_size(*object), 23 * kMiB + 123);
  EXPECT_EQ(sha256(*object), sha256(file));
  auto numbers = partNumbersPut(upload.upload_id);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 1), 1) << "the head, once, at the end";
  EXPECT_EQ(numbers.front(), 2);
  EXPECT_EQ(log.text().find("Signature="), std::string::npos);
}

// A file replaced by a shorter one after live parts went up: the live
// upload is given up, and the batch into the same upload stores exactly
// the new file, not its head over the old parts.
TEST_F(LiveUpload, AReplacedFileIsGivenUpAndTheBatchStoresOnlyItsBytes) {
  const auto started = startRecording();
  const auto& upload = started.main_video;
  test::makeFile(file, 15 * kMiB);
  auto session = sessionFor(started);
  ASSERT_EQ(run<std::size_t>([&] { return session->uploadSealableLivePartsIfAny(); }), 2u);

  const auto replacement = dir / "replacement.mp4";
  test::makeFile(replacement, 7 * kMiB + 5);
  std::filesystem::rename(replacement, file);
  EXPECT_THROW(run<std::string>([&] { return session->finalizeAndCompleteMultipart(); }),
               UploaderError);

  MainVideoStreamingUploader batch("team-1", started.recording_id, upload.upload_id, upload.s3_key,
                                   api);
  const auto key = run<std::string>([&] { return batch.upload(file); });
  const auto object = storage.objectFile(key);
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(std::filesystem::file_size(*object), 7 * kMiB + 5);
  EXPECT_EQ(sha256(*object), sha256(file));
}

TEST_F(LiveUpload, AFailedCycleSendsTheSamePartsAgain) {
  const auto started = startRecording();
  test::makeFile(file, 11 * kMiB);
  storage.addFault(StorageFault::status(500).forPart(2).times(4));  // every attempt of a cycle
  auto session = sessionFor(started);
  session->startPolling();
  ASSERT_TRUE(
      loop.runUntil([&] { return session->uploadState().liveCompletedParts.size() == 1; }, 30s));
  stop(*session);
  EXPECT_EQ(log.lines("MainVideoLiveMultipart: live upload cycle failed (1/20)").size(), 1u);
  const auto puts = partPuts(started.main_video.upload_id);
  ASSERT_EQ(puts.size(), 5u);
  for (std::size_t i = 0; i < puts.size(); ++i) {
    EXPECT_EQ(puts[i].partNumber, 2);
    EXPECT_EQ(puts[i].status, i < 4 ? 500 : 200);
  }
  const auto urlRequests = service.state().requests.matching(".*/main-video/part-urls");
  ASSERT_EQ(urlRequests.size(), 2u);
  for (const auto& request : urlRequests) {
    EXPECT_EQ(json::parse(request.body).at("part_numbers"), json::Json::array({2}));
  }
  EXPECT_EQ(session->uploadState().consecutiveUploadFailures, 0);
}

TEST_F(LiveUpload, SlowsDownAfterTwentyFailuresStopsPromptlyAndRecovers) {
  const auto started = startRecording();
  test::makeFile(file, 11 * kMiB);
  service.state().faults.add(local_service::Fault::status(
      "POST", ".*/part-urls", 400, R"({"success":false,"message":"Not now"})", 20));
  auto session = sessionFor(started);
  session->startPolling();
  ASSERT_TRUE(loop.runUntil([&] { return !log.lines("live uploads keep failing").empty(); }, 30s));
  EXPECT_EQ(log.lines("live upload cycle failed (20/20)").size(), 1u);
  EXPECT_EQ(session->uploadState().consecutiveUploadFailures, 20);

  loop.runUntil([] { return false; }, 300ms);  // well inside the 30 s wait
  const auto asked = Clock::system().now();
  stop(*session);
  EXPECT_LT(Clock::system().now() - asked, 1500ms);

  // Polling again continues from the state; the next cycle uploads and
  // clears the count.
  session->startPolling();
  ASSERT_TRUE(loop.runUntil(
      [&] {
        const auto state = session->uploadState();
        return state.liveCompletedParts.size() == 1 && state.consecutiveUploadFailures == 0;
      },
      30s));
  stop(*session);
  EXPECT_EQ(storage.storedParts(started.main_video.upload_id), (std::vector<std::int64_t>{2}));
}

}  // namespace
}  // namespace quendix
