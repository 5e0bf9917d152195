#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/Clock.h"
#include "upload/completion/CompletionProgressPresenter.h"
#include "upload/completion/RecordingCompletion.h"
#include "upload/multipart/MultipartUploadState.h"

namespace quendix {
namespace {

using namespace std::chrono_literals;

TEST(CompletionProgressPresenterTest, ShownTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"Reading recording metadata...", "Understanding your recording flow..."},
      {"Organizing event timeline...", "Understanding your recording flow..."},
      {"Uploading companion data...", "Syncing recording metadata..."},
      {"Uploaded companion file...", "Syncing recording metadata..."},
      {"Uploading main video...", "Securely syncing your recording..."},
      {"Uploading recording...", "Securely syncing your recording..."},
      {"Finalising your recording...", "Final touches in progress..."},
      {"Your recording is ready! Opening Quendix Editor...",
       "Your recording is ready! Opening Quendix Editor..."},
      {"TIMELINE", "Understanding your recording flow..."},                  // case does not matter
      {"Uploaded the final event", "Understanding your recording flow..."},  // first rule wins
      {"Opening Soon", "Opening Soon"},                                      // shown as it came
      {"", "Quendix is preparing your recording..."},
      {"Something else", "Quendix is preparing your recording..."},
  };
  for (const auto& [raw, shown] : cases) {
    EXPECT_EQ(CompletionProgressPresenter::displayMessage(raw), shown) << raw;
  }
}

TEST(CompletionProgressPresenterTest, NeverGoesBack) {
  std::vector<double> seen;
  CompletionProgressPresenter presenter(
      [&](double fraction, const std::string&) { seen.push_back(fraction); });
  for (const double f : {0.2, 0.1, std::numeric_limits<double>::quiet_NaN(), 0.3, 0.25}) {
    presenter.report(f, "Uploading recording...");
  }
  EXPECT_EQ(seen, (std::vector<double>{0.2, 0.2, 0.2, 0.3, 0.3}));

  CompletionProgressPresenter silent;
  silent.report(0.7, "Uploading recording...");
  silent.report(0.5, "Uploading recording...");
  EXPECT_EQ(silent.lastProgress(), 0.7);
}

// Part tasks report from several threads at once; the handler must still
// see a rising sequence.
TEST(CompletionProgressPresenterTest, ConcurrentReportsReachTheHandlerInRisingOrder) {
  std::mutex mutex;
  std::vector<double> seen;
  CompletionProgressPresenter presenter([&](double fraction, const std::string&) {
    std::lock_guard lock(mutex);
    seen.push_back(fraction);
  });
  std::atomic<int> next{0};
  std::vector<std::jthread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) presenter.report(++next / 4000.0, "Uploading recording...");
    });
  }
  threads.clear();
  ASSERT_EQ(seen.size(), 4000u);
  for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_GE(seen[i], seen[i - 1]) << i;
}

// An upload thread's report reaches a handler that waits for the main
// thread, while the main thread reports too: the main thread's report must
// return instead of waiting for the handler, and its value still arrives,
// after the first.
TEST(CompletionProgressPresenterTest, AHandlerMayWaitForAThreadThatReports) {
  std::mutex mutex;
  std::condition_variable changed;
  bool inHandler = false;
  bool mainReported = false;
  bool mainReturnedWhileWaited = false;
  std::vector<double> seen;
  CompletionProgressPresenter presenter([&](double fraction, const std::string&) {
    std::unique_lock lock(mutex);
    seen.push_back(fraction);
    if (fraction != 0.1) return;
    inHandler = true;
    changed.notify_all();
    // Bounded only so that a deadlock fails instead of hanging the run.
    mainReturnedWhileWaited = changed.wait_for(lock, 60s, [&] { return mainReported; });
  });
  std::jthread upload([&] { presenter.report(0.1, "Uploading recording..."); });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return inHandler; });
  }
  presenter.report(0.2, "Uploading recording...");
  {
    std::lock_guard lock(mutex);
    mainReported = true;
  }
  changed.notify_all();
  upload.join();
  EXPECT_TRUE(mainReturnedWhileWaited) << "the main thread's report waited for the handler";
  EXPECT_EQ(seen, (std::vector<double>{0.1, 0.2}));
}

TEST(UploadSpeedTextTest, FormsAtTheMegabyteBoundary) {
  const std::pair<double, const char*> cases[] = {
      {1'048'576, "1.0 MB/s"}, {1'048'575, "1024 KB/s"}, {512'000, "500 KB/s"},
      {0, "0 KB/s"},           {1'572'864, "1.5 MB/s"},  {10'485'760, "10.0 MB/s"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(RecordingCompletion::uploadSpeedText(bytes), text) << bytes;
  }
}

class VideoProgressTest : public ::testing::Test {
 protected:
  void report(double fraction, double bytes) {
    RecordingCompletion::reportVideoUploadProgress(
        fraction, presenter, 0.4, 0.92, startedAt, bytes,
        [this](const std::string& speed) { speeds.push_back(speed); });
  }

  VirtualClock clock;
  ScopedClock scoped{clock};
  std::vector<double> values;
  CompletionProgressPresenter presenter{
      [this](double fraction, const std::string&) { values.push_back(fraction); }};
  std::vector<std::string> speeds;
  Clock::TimePoint startedAt = clock.now();
};

TEST_F(VideoProgressTest, MapsTheUploadOntoItsBandAndClamps) {
  report(0.0, 0);
  report(0.5, 0);
  report(2.0, 0);
  EXPECT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[0], 0.4, 1e-12);
  EXPECT_NEAR(values[1], 0.66, 1e-12);
  EXPECT_NEAR(values[2], 1.0, 1e-12);
}

TEST_F(VideoProgressTest, SpeedComesFromTheBytesOfTheUploadAfterHalfASecond) {
  report(0.1, 10'485'760);
  clock.advance(500ms);
  report(0.2, 10'485'760);
  EXPECT_TRUE(speeds.empty()) << "nothing within the first 0.5 s";
  clock.advance(1500ms);  // 2 s in
  report(0.4, 10'485'760);
  report(0.5, 0);  // size unknown: no speed
  EXPECT_EQ(speeds, (std::vector<std::string>{"2.0 MB/s"}));
}

// A live finish sends what was kept back and what was not streamed yet; the
// speed is that amount over the time, not the whole file's.
TEST(LiveFinalizeBytesTest, CountsTheHeadAndTheUnsentTail) {
  constexpr std::int64_t MiB = 1024 * 1024;
  MultipartUploadState fresh;  // nothing streamed: the head reservation only
  MultipartUploadState streamed;
  streamed.liveStreamedOffset = 15 * MiB;  // parts 2 and 3 went up while recording
  streamed.nextLivePartNumber = 4;
  struct Case {
    const MultipartUploadState& state;
    std::int64_t size;
    std::int64_t bytes;
  };
  const Case cases[] = {
      {fresh, 12 * MiB, 12 * MiB},   {fresh, 3 * MiB, 3 * MiB}, {streamed, 17 * MiB, 7 * MiB},
      {streamed, 15 * MiB, 5 * MiB}, {streamed, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordingCompletion::liveFinalizeBytes(c.state, c.size), c.bytes) << c.size;
  }
}

}  // namespace
}  // namespace quendix
