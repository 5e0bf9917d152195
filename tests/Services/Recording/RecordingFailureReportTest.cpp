#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Services/Recording/RecordingFailureReport.h"
#include "foundation/Clock.h"
#include "logging/LogRedaction.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using WallTime = RecordingFailureReport::WallTime;

struct Sent {
  std::string teamId, recordingId, message, phase;
  std::optional<std::string> logData;
  bool operator==(const Sent&) const = default;
};

class RecordingFailureReportTest : public ::testing::Test {
 protected:
  RecordingFailureReportTest() : scoped_(clock) {}

  RecordingFailureReport makeReport(std::optional<std::string> excerpt) {
    RecordingFailureReport::Neighbours n;
    n.logExcerpt = [this, excerpt](WallTime since, std::size_t maxLines) {
      std::lock_guard lock(mutex);
      reads.emplace_back(since, maxLines);
      return excerpt;
    };
    n.send = [this](const std::string& team, const std::string& recording,
                    const std::string& message, const std::string& phase,
                    const std::optional<std::string>& logData) {
      std::lock_guard lock(mutex);
      sent.push_back({team, recording, message, phase, logData});
    };
    return RecordingFailureReport(std::move(n));
  }

  VirtualClock clock;
  test::LogCapture log;
  std::mutex mutex;
  std::vector<std::pair<WallTime, std::size_t>> reads;
  std::vector<Sent> sent;

 private:
  ScopedClock scoped_;
};

TEST_F(RecordingFailureReportTest, TheLogExcerptIsRedactedBeforeItIsSent) {
  const std::string excerpt =
      "2026-01-01 [INFO] Authorization: Bearer abcdefabcdef\n2026-01-01 [ERROR] Writer failed";
  const auto started = clock.wallNow() - std::chrono::minutes(2);
  makeReport(excerpt)
      .report(std::make_exception_ptr(std::runtime_error("Writer failed")), "recording", "team-a",
              "rec-1", started)
      .value();

  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Sent{"team-a", "rec-1", "Writer failed", "recording",
                           redactSensitiveLogContent(excerpt)}));
  EXPECT_EQ(sent[0].logData->find("abcdefabcdef"), std::string::npos);
  EXPECT_EQ(reads, (std::vector<std::pair<WallTime, std::size_t>>{{started, 100}}));
}

TEST_F(RecordingFailureReportTest, WithoutAStartDateTheLastFiveMinutesAreRead) {
  makeReport(std::nullopt)
      .report(std::make_exception_ptr(std::runtime_error("x")), "completion", "team-a", "rec-1",
              std::nullopt)
      .value();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].logData, std::nullopt);
  EXPECT_EQ(reads, (std::vector<std::pair<WallTime, std::size_t>>{
                       {clock.wallNow() - std::chrono::seconds(300), 100}}));
}

TEST_F(RecordingFailureReportTest, NothingIsSentWithoutTeamOrRecordingId) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::nullopt, "rec-1"}, {"", "rec-1"}, {"team-a", std::nullopt}, {"team-a", ""}};
  for (const auto& [team, recording] : cases) {
    makeReport("log")
        .report(std::make_exception_ptr(std::runtime_error("x")), "upload", team, recording,
                std::nullopt)
        .value();
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(reads.empty());
  EXPECT_EQ(log.count("[RECORDING_MANAGER] Cannot report failure: missing teamId or recordingId"),
            4u);
}

}  // namespace
}  // namespace quendix
