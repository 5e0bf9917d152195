#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/Clock.h"
#include "foundation/DispatchSemaphore.h"
#include "foundation/MainLoop.h"
#include "upload/UploadTestSupport.h"
#include "upload/multipart/LiveMultipartUploadSession.h"
#include "upload/multipart/UploaderError.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;
using test::FakeMultipartEndpoints;
using test::ScratchFolder;
using Kind = MultipartUploadKind;

constexpr std::uint64_t kBlock = 5'242'880;

class LiveSession : public ::testing::Test {
 protected:
  LiveSession() : scopedClock_(clock) {
    session = LiveMultipartUploadSession::make(Kind::aiInferenceVideo, "team-1", "rec-1", "up-2",
                                               "k/ai.mp4", file, endpoints);
  }
  ~LiveSession() override {
    session->cancelPolling();
    // Whatever a loop still does must not outlive the virtual clock.
    const auto started = log.lines("live multipart polling started").size();
    loop.runUntil([&] { return log.lines("live polling loop ended").size() >= started; }, 5s);
  }

  bool loopEnded() const { return !log.lines("live polling loop ended").empty(); }

  template <typename T>
  T run(std::function<T()> body) {
    return test::runOnTask<T>(loop, [body](std::stop_token) { return body(); });
  }
  std::size_t cycle() {
    return run<std::size_t>([&] { return session->uploadSealableLivePartsIfAny(); });
  }
  // Lets the loop's next sleep end.
  void advanceArmed(Clock::Duration step) {
    ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
    clock.advance(step);
  }
  // Stops the loop on a task; whether that ended with the virtual clock
  // standing still (it is moved on afterwards so that a stop still waiting
  // ends).
  bool stopsWithoutTheClockMoving() {
    const auto asked = clock.now();
    auto stopping = Task<>::detached([&](std::stop_token) { session->stopPollingOnly(); });
    const bool ended = loop.runUntil([&] { return stopping.isFinished(); }, 2s);
    const bool still = clock.now() == asked;
    while (!stopping.isFinished()) {
      clock.advance(1s);
      loop.runPending();
    }
    stopping.value();
    return ended && still;
  }
  // Finalises the session on a task while the clock and the main loop move
  // on; the kind of the UploaderError it ended with.
  std::optional<UploaderError::Kind> finalizeFailure() {
    auto finalising = Task<std::string>::detached(
        [&](std::stop_token) { return session->finalizeAndCompleteMultipart(); });
    while (!finalising.isFinished()) {
      if (clock.waitForPendingTimers(1, 20ms)) clock.advance(50ms);
      loop.runPending();
    }
    try {
      finalising.value();
    } catch (const UploaderError& e) {
      return e.kind();
    }
    return std::nullopt;
  }
  void failPartUrls() {
    endpoints->partUrlScript.set(
        [](const FakeMultipartEndpoints::PartUrlCall&) -> std::vector<MainVideoPartUrl> {
          throw APIError::badRequest("nope");
        });
  }

  VirtualClock clock;
  MainLoop loop;
  test::LogCapture log;
  ScratchFolder dir;
  std::filesystem::path file = dir / "ai.mp4";
  std::shared_ptr<FakeMultipartEndpoints> endpoints = std::make_shared<FakeMultipartEndpoints>();
  std::shared_ptr<LiveMultipartUploadSession> session;

 private:
  ScopedClock scopedClock_;
};

TEST_F(LiveSession, SendsOnlyWholeBlocksBeyondTheHead) {
  struct Step {
    std::uint64_t size;
    std::size_t sent;
    std::uint64_t streamedOffset;
  };
  const Step steps[] = {
      {0, 0, kBlock},                             // no file yet (created below)
      {10'485'759, 0, kBlock},                    // never a live part below two blocks
      {12 * 1024 * 1024, 1, 2 * kBlock},          // part 2
      {15'728'639, 0, 2 * kBlock},                // not yet a whole block more
      {15'728'640, 1, 3 * kBlock},                // part 3
      {15'728'640 + 8 * kBlock, 8, 11 * kBlock},  // a backlog goes in one cycle
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.size);
    if (step.size > 0) test::makeFile(file, step.size);
    EXPECT_EQ(cycle(), step.sent);
    const auto state = session->uploadState();
    EXPECT_EQ(state.liveStreamedOffset, step.streamedOffset);
    EXPECT_EQ(state.nextLivePartNumber,
              static_cast<std::int64_t>(step.streamedOffset / kBlock) + 1);
    ASSERT_EQ(state.liveCompletedParts.size(), step.streamedOffset / kBlock - 1);
    for (std::size_t i = 0; i < state.liveCompletedParts.size(); ++i) {
      EXPECT_EQ(state.liveCompletedParts[i],
                (UploadedPart{static_cast<std::int64_t>(i) + 2,
                              "\"etag-" + std::to_string(i + 2) + "\""}));
    }
  }
  auto sent = test::sentPartNumbers(endpoints->storage);
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::int64_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}))
      << "part 1 is never sent while recording";
  EXPECT_EQ(log.lines("AIInferenceVideoLiveMultipart: streamed 8 live part(s) \u2014 57671680 "
                      "bytes uploaded so far (head reserved)")
                .size(),
            1u);
  for (const auto& call : endpoints->partUrlCalls()) {
    EXPECT_EQ(call.kind, Kind::aiInferenceVideo);
    EXPECT_EQ(call.uploadId, "up-2");
  }
}

TEST_F(LiveSession, AFailedCycleLeavesTheStateAndTheNextSendsTheSameParts) {
  test::makeFile(file, 12 * 1024 * 1024);
  failPartUrls();
  EXPECT_THROW(cycle(), APIError);
  EXPECT_EQ(session->uploadState(), MultipartUploadState{});
  endpoints->partUrlScript.set(nullptr);
  EXPECT_EQ(cycle(), 1u);
  const auto calls = endpoints->partUrlCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].partNumbers, calls[1].partNumbers);
  EXPECT_EQ(calls[1].partNumbers, (std::vector<std::int64_t>{2}));
}

TEST_F(LiveSession, CountsFailedCyclesAndSlowsDownAfterTwenty) {
  test::makeFile(file, 11 * 1024 * 1024);
  failPartUrls();
  session->startPolling();
  for (std::size_t k = 1; k <= 19; ++k) {
    ASSERT_TRUE(endpoints->waitForPartUrlCalls(k));
    advanceArmed(100ms);
  }
  ASSERT_TRUE(endpoints->waitForPartUrlCalls(20));
  ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
  for (int k = 1; k <= 20; ++k) {
    EXPECT_EQ(log.lines("AIInferenceVideoLiveMultipart: live upload cycle failed (" +
                        std::to_string(k) + "/20) \u2014 ")
                  .size(),
              1u)
        << k;
  }
  EXPECT_EQ(log.lines("AIInferenceVideoLiveMultipart: live uploads keep failing \u2014 retrying "
                      "every 30 s until finalize")
                .size(),
            1u);
  // The next cycle comes only after 30 s.
  for (int second = 1; second < 30; ++second) advanceArmed(1s);
  EXPECT_EQ(endpoints->partUrlCalls().size(), 20u);
  advanceArmed(1s);
  ASSERT_TRUE(endpoints->waitForPartUrlCalls(21));
  ASSERT_TRUE(loop.runUntil([&] { return !log.lines("(21/20)").empty(); }));
  EXPECT_EQ(log.lines("keep failing").size(), 1u) << "said once, at the 20th";
  EXPECT_EQ(session->uploadState().consecutiveUploadFailures, 21);

  // A cycle that uploads a part resets the count.
  endpoints->partUrlScript.set(nullptr);
  for (int second = 0; second < 30; ++second) advanceArmed(1s);
  // The loop clears the count once the cycle has returned.
  ASSERT_TRUE(loop.runUntil([&] {
    const auto state = session->uploadState();
    return state.liveCompletedParts.size() == 1 && state.consecutiveUploadFailures == 0;
  }));
}

TEST_F(LiveSession, ACycleWithNothingToSendKeepsTheFailureCount) {
  test::makeFile(file, 11 * 1024 * 1024);
  failPartUrls();
  session->startPolling();
  for (std::size_t k = 1; k <= 3; ++k) {
    ASSERT_TRUE(endpoints->waitForPartUrlCalls(k));
    advanceArmed(100ms);
  }
  ASSERT_TRUE(endpoints->waitForPartUrlCalls(4));
  ASSERT_TRUE(loop.runUntil([&] { return !log.lines("(4/20)").empty(); }));
  std::filesystem::remove(file);
  for (int tick = 0; tick < 5; ++tick) advanceArmed(100ms);
  EXPECT_EQ(session->uploadState().consecutiveUploadFailures, 4);
  EXPECT_EQ(endpoints->partUrlCalls().size(), 4u);
}

// A stop ends the loop's wait at once: neither the 100 ms between cycles
// nor a step of the slow retry is waited out.
TEST_F(LiveSession, AStopEndsTheWaitBetweenCyclesAtOnce) {
  test::makeFile(file, 1024 * 1024);
  session->startPolling();
  ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() >= 1; }));
  EXPECT_TRUE(stopsWithoutTheClockMoving());
  EXPECT_TRUE(loopEnded());
  EXPECT_FALSE(session->hasPollTask());
}

TEST_F(LiveSession, AStopDuringTheSlowWaitEndsItAtOnce) {
  test::makeFile(file, 11 * 1024 * 1024);
  failPartUrls();
  session->startPolling();
  for (std::size_t k = 1; k <= 19; ++k) {
    ASSERT_TRUE(endpoints->waitForPartUrlCalls(k));
    advanceArmed(100ms);
  }
  ASSERT_TRUE(endpoints->waitForPartUrlCalls(20));
  advanceArmed(1s);
  advanceArmed(1s);  // two seconds into the thirty
  EXPECT_TRUE(stopsWithoutTheClockMoving());
  EXPECT_TRUE(loopEnded());
  EXPECT_FALSE(session->hasPollTask());
  EXPECT_TRUE(log.lines("did not stop within 60 s").empty());
}

TEST_F(LiveSession, AHungCycleIsCancelledAfterSixtySeconds) {
  test::makeFile(file, 11 * 1024 * 1024);
  auto release = std::make_shared<DispatchSemaphore>(0);
  endpoints->partUrlScript.set([release](const FakeMultipartEndpoints::PartUrlCall& call) {
    release->wait();
    return FakeMultipartEndpoints::urlsFor(call.partNumbers);
  });
  session->startPolling();
  ASSERT_TRUE(endpoints->waitForPartUrlCalls(1));
  auto stopping = Task<>::detached([&](std::stop_token) { session->stopPollingOnly(); });
  ASSERT_TRUE(clock.waitForPendingTimers(1));
  clock.advance(59s);
  EXPECT_FALSE(stopping.isFinished());
  clock.advance(1s);
  stopping.value();
  EXPECT_EQ(log.lines("AIInferenceVideoLiveMultipart: live poller did not stop within 60 s "
                      "\u2014 cancelling it")
                .size(),
            1u);
  release->signal();  // the cancelled cycle may now end
  ASSERT_TRUE(loop.runUntil([&] { return loopEnded(); }));
}

TEST_F(LiveSession, CancellingLetsTheCycleInFlightFinishItsParts) {
  struct Case {
    const char* name;
    int status;
    std::size_t liveParts;
  };
  for (const Case c : {Case{"the cycle succeeds", 200, 1}, Case{"the cycle fails", 500, 0}}) {
    SCOPED_TRACE(c.name);
    endpoints = std::make_shared<FakeMultipartEndpoints>();
    session = LiveMultipartUploadSession::make(Kind::mainVideo, "team-1", "rec-1", "up-1",
                                               "k/main.mp4", file, endpoints);
    test::makeFile(file, 11 * 1024 * 1024);
    auto release = std::make_shared<DispatchSemaphore>(0);
    endpoints->partUrlScript.set([release](const FakeMultipartEndpoints::PartUrlCall& call) {
      release->wait();
      return FakeMultipartEndpoints::urlsFor(call.partNumbers);
    });
    const int status = c.status;
    endpoints->storage.setResponder(
        [status](const HttpRequest&) -> std::optional<FakeHttpSession::Reply> {
          return FakeHttpSession::Reply::status(status, {}, {{"ETag", "\"e\""}});
        });
    const auto ended = log.lines("live polling loop ended").size();
    session->startPolling();
    ASSERT_TRUE(endpoints->waitForPartUrlCalls(1));
    session->cancelPolling();  // returns at once
    EXPECT_FALSE(session->hasPollTask());
    release->signal();
    ASSERT_TRUE(loop.runUntil([&] { return log.lines("live polling loop ended").size() > ended; }));
    EXPECT_EQ(endpoints->storage.sentCount(), 1u) << "a cancelled part is not tried again";
    EXPECT_EQ(session->uploadState().liveCompletedParts.size(), c.liveParts);
    EXPECT_EQ(session->uploadState().consecutiveUploadFailures, 0);
  }
}

TEST_F(LiveSession, AFileBeyondTenThousandPartsFailsTheCycleBeforeSending) {
  test::makeFile(file, 10'001 * kBlock, /*sparse=*/true);
  try {
    cycle();
    ADD_FAILURE() << "no error";
  } catch (const UploaderError& e) {
    EXPECT_EQ(e.text(), "exceeds S3 max part count");
  }
  EXPECT_TRUE(endpoints->partUrlCalls().empty());
}

TEST_F(LiveSession, FinalisationSendsTheHeadAndTheTailThenCompletes) {
  struct Case {
    const char* name;
    std::uint64_t liveSize;  // size while polling (0: no live cycle)
    std::uint64_t finalSize;
    std::vector<std::int64_t> sentAtFinalisation;
  };
  const Case cases[] = {
      {.name = "a block exactly", .liveSize = 0, .finalSize = kBlock, .sentAtFinalisation = {1}},
      {.name = "one byte over",
       .liveSize = 0,
       .finalSize = kBlock + 1,
       .sentAtFinalisation = {1, 2}},
      {.name = "below the first live part",
       .liveSize = 10'485'759,
       .finalSize = 10'485'759,
       .sentAtFinalisation = {1, 2}},
      {.name = "live part 2, tail 3 and 4",
       .liveSize = 11 * 1024 * 1024,
       .finalSize = 4 * kBlock - 7,
       .sentAtFinalisation = {1, 3, 4}},
      {.name = "small file", .liveSize = 0, .finalSize = 1000, .sentAtFinalisation = {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    endpoints = std::make_shared<FakeMultipartEndpoints>();
    session = LiveMultipartUploadSession::make(Kind::mainVideo, "team-1", "rec-1", "up-1",
                                               "k/main.mp4", file, endpoints);
    if (c.liveSize > 0) {
      test::makeFile(file, c.liveSize);
      cycle();
    }
    test::makeFile(file, c.finalSize);
    const std::size_t livePuts = endpoints->storage.sentCount();
    std::vector<double> fractions;
    std::mutex mutex;
    auto finalising = Task<std::string>::detached([&](std::stop_token) {
      return session->finalizeAndCompleteMultipart([&](double f) {
        std::lock_guard lock(mutex);
        fractions.push_back(f);
      });
    });
    while (!finalising.isFinished()) {
      if (clock.waitForPendingTimers(1, 20ms)) clock.advance(50ms);
      loop.runPending();
    }
    EXPECT_EQ(finalising.value(), "completed/k/main.mp4");
    auto sent = test::sentPartNumbers(endpoints->storage);
    sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(livePuts));
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, c.sentAtFinalisation);

    const auto completions = endpoints->completeCalls();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].kind, Kind::mainVideo);
    for (std::size_t i = 0; i < completions[0].parts.size(); ++i) {
      EXPECT_EQ(completions[0].parts[i].part_number, static_cast<std::int64_t>(i) + 1);
    }
    std::lock_guard lock(mutex);
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0) << "exactly 1.0 before completing";
    EXPECT_EQ(fractions.size(), c.sentAtFinalisation.size() + 1);
  }
}

TEST_F(LiveSession, FinalisationReportsOnlyTheBytesItSends) {
  test::makeFile(file, 11 * 1024 * 1024);
  ASSERT_EQ(cycle(), 1u);
  test::makeFile(file, 2 * kBlock + 1000);  // head 5 MiB + tail 1000 bytes
  std::vector<double> fractions;
  std::mutex mutex;
  auto finalising = Task<std::string>::detached([&](std::stop_token) {
    return session->finalizeAndCompleteMultipart([&](double f) {
      std::lock_guard lock(mutex);
      fractions.push_back(f);
    });
  });
  while (!finalising.isFinished()) {
    if (clock.waitForPendingTimers(1, 20ms)) clock.advance(50ms);
    loop.runPending();
  }
  finalising.value();
  std::lock_guard lock(mutex);
  ASSERT_EQ(fractions.size(), 3u);
  EXPECT_EQ(fractions.back(), 1.0);
  // Against the bytes sent here (head and tail), not the file's size.
  const double total = static_cast<double>(kBlock + 1000);
  EXPECT_EQ(std::max(fractions[0], fractions[1]), 1.0);
  const double first = std::min(fractions[0], fractions[1]);
  EXPECT_TRUE(first == 1000 / total || first == kBlock / total) << first;
  EXPECT_EQ(log.lines("finalize uploading 2 part(s) (head + 1 tail) pendingBytes=5243880 "
                      "totalSize=10486760 liveParts=1")
                .size(),
            1u);
}

TEST_F(LiveSession, FinalisationRefusesFilesItCannotComplete) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    UploaderError::Kind kind;
  };
  const Case cases[] = {
      {"no file", [] {}, UploaderError::Kind::fileNotFound},
      {"empty file", [&] { test::makeFile(file, 0); }, UploaderError::Kind::fileNotFound},
      {"beyond ten thousand parts", [&] { test::makeFile(file, 52'428'800'001, true); },
       UploaderError::Kind::fileTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    c.prepare();
    EXPECT_EQ(finalizeFailure(), c.kind);
  }
  EXPECT_EQ(endpoints->storage.sentCount(), 0u);
  EXPECT_TRUE(endpoints->completeCalls().empty());
}

// Live parts 2..n belong to the file they were read from: a file that
// shrank below them or was replaced must not be completed with a new head
// over old parts (mixed bytes reported as success).
TEST_F(LiveSession, AFileThatShrankOrWasReplacedAfterLivePartsIsGivenUp) {
  struct Case {
    const char* name;
    std::uint64_t replacementSize;
    bool replaced;  // a new file renamed over the path; otherwise rewritten in place
  };
  const Case cases[] = {
      {"shrank in place", 7 * 1024 * 1024, false},
      {"replaced by a smaller file", 7 * 1024 * 1024, true},
      {"replaced by a file of the same size", 15 * 1024 * 1024, true},
      {"replaced by a larger file", 30 * 1024 * 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    endpoints = std::make_shared<FakeMultipartEndpoints>();
    session = LiveMultipartUploadSession::make(Kind::mainVideo, "team-1", "rec-1", "up-1",
                                               "k/main.mp4", file, endpoints);
    test::makeFile(file, 15 * 1024 * 1024);
    ASSERT_EQ(cycle(), 2u);
    if (c.replaced) {
      const auto other = dir / "other.mp4";
      test::makeFile(other, c.replacementSize);
      std::filesystem::rename(other, file);
    } else {
      test::makeFile(file, c.replacementSize);
    }
    const std::size_t livePuts = endpoints->storage.sentCount();
    EXPECT_EQ(cycle(), 0u) << "no more live parts into the old upload";
    EXPECT_TRUE(session->uploadState().liveFileChanged);

    EXPECT_EQ(finalizeFailure(), UploaderError::Kind::fileChanged) << "not over mixed bytes";
    EXPECT_EQ(endpoints->storage.sentCount(), livePuts);
    EXPECT_TRUE(endpoints->completeCalls().empty());
  }
}

// A run that was given up (another video failed) must not keep the
// finish waiting, nor complete the upload behind its back.
TEST_F(LiveSession, AStopEndsFinalisationWithoutCompleting) {
  test::makeFile(file, 12 * 1024 * 1024);
  ASSERT_EQ(cycle(), 1u);
  const std::size_t livePuts = endpoints->storage.sentCount();
  std::stop_source stop;
  auto finalising = Task<std::string>::detached(
      [&](std::stop_token) { return session->finalizeAndCompleteMultipart({}, stop.get_token()); });
  ASSERT_TRUE(clock.waitForPendingTimers(1)) << "waiting for a stable size";
  stop.request_stop();
  EXPECT_THROW(finalising.value(), CancellationError);
  EXPECT_EQ(endpoints->storage.sentCount(), livePuts);
  EXPECT_TRUE(endpoints->completeCalls().empty());
}

TEST_F(LiveSession, StableSizeWaitsForThreeEqualReadings) {
  test::makeFile(file, 100);
  auto waiting = Task<std::int64_t>::detached(
      [&](std::stop_token) { return LiveMultipartUploadSession::waitForStableFileSize(file); });
  // Three readings a spacing apart agree: done after two spacings.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    clock.advance(LiveMultipartUploadSession::kStableSizeInterval);
  }
  EXPECT_EQ(waiting.value(), 100);

  // A file that keeps changing is taken at its 10th reading.
  auto changing = Task<std::int64_t>::detached(
      [&](std::stop_token) { return LiveMultipartUploadSession::waitForStableFileSize(file); });
  for (int reading = 1; reading <= 10; ++reading) {
    ASSERT_TRUE(clock.waitForPendingTimers(1));
    test::makeFile(file, 100 + reading);
    clock.advance(LiveMultipartUploadSession::kStableSizeInterval);
  }
  EXPECT_EQ(changing.value(), 109);
}

TEST(ContiguousParts, NamesTheFirstPartOutOfLine) {
  struct Case {
    std::vector<std::int64_t> numbers;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {{1, 2, 3}, std::nullopt},
      {{1}, std::nullopt},
      {{1, 3, 4}, "L: part numbers not contiguous \u2014 index 1 has part 3, expected 2"},
      {{2, 3}, "L: part numbers not contiguous \u2014 index 0 has part 2, expected 1"},
      {{1, 2, 2}, "L: part numbers not contiguous \u2014 index 2 has part 2, expected 3"},
  };
  for (const auto& c : cases) {
    std::vector<UploadedPart> parts;
    for (auto n : c.numbers) parts.push_back({n, "e"});
    try {
      LiveMultipartUploadSession::validateContiguousPartNumbers(parts, "L");
      EXPECT_FALSE(c.message.has_value());
    } catch (const UploaderError& e) {
      EXPECT_EQ(e.text(), c.message);
    }
  }
}

}  // namespace
}  // namespace quendix
