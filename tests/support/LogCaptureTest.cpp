#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quendix::test {
namespace {

// Code under test logs from its own queues while the test reads; every read
// must see whole lines, and every line once it has been logged.
TEST(LogCapture, ReadsWhileOtherThreadsLogSeeOnlyWholeLines) {
  LogCapture log;
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        Logger::info("writer " + std::to_string(t) + " line " + std::to_string(i) + " end");
      }
    });
  }
  for (int read = 0; read < 50; ++read) {
    for (const auto& line : log.lines()) {
      ASSERT_NE(line.find(" end"), std::string::npos) << "a torn line: " << line;
    }
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(log.count(" end"), std::size_t{kThreads * kLines});
  EXPECT_EQ(log.count({"writer 3 ", "line 199 "}), 1u);
}

TEST(LogCapture, MessagesDropTheLevelAndCallSiteAndClearStartsOver) {
  LogCapture log;
  Logger::warning("disk nearly full");
  ASSERT_EQ(log.messages(), std::vector<std::string>{"disk nearly full"});
  EXPECT_NE(log.find("disk")->find("WARNING"), std::string::npos);
  log.clear();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(log.find("disk"));
}

}  // namespace
}  // namespace quendix::test
